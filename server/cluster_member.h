#pragma once
// This server as a node of a cluster (--cluster redis://HOST:PORT): it
// registers itself in Redis and renews its entry (a heartbeat thread), and
// it keeps each of its games in the cluster's game store, every applied
// move with both clocks (cluster/game_store.h). Pairing, relaying and
// fail-over across nodes are not here yet: the games are played as on a
// server of its own.
//
// Redis going away costs the games nothing: the node logs it once, stops
// storing while it is away (a heartbeat every second finds it back, and
// logs that too), and a game that missed moves meanwhile is not stored
// further. Every call from the event loop is skipped while Redis is known to
// be away, so a lost Redis never makes the loop wait for a connect.
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "chess/move.h"
#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "cluster/node_registry.h"
#include "cluster/redis_link.h"

class GameStore;

// How long a node's entry lives without a heartbeat, and how often it beats.
constexpr int NODE_TTL_MS = 3000;
constexpr int HEARTBEAT_MS = 1000;

// A game as the node hands it to the store when it opens.
struct ClusterGameStart {
    RuleSet rules = DEFAULT_RULES;
    TimeControl timeControl;
    std::string white, black;
    std::string whiteToken, blackToken;  // hexadecimal
};

class ClusterMember {
public:
    // `name` is the node's (validNodeName), `address` where players reach it.
    ClusterMember(const RedisAddress& redis, std::string name, std::string address);
    // Leaves the registry and ends the heartbeat.
    ~ClusterMember();
    ClusterMember(const ClusterMember&) = delete;
    ClusterMember& operator=(const ClusterMember&) = delete;

    // Starts the heartbeat; false with a message when Redis cannot be
    // reached now (the node does not start: a cluster must be there to join).
    bool start(std::string& error);

    // From the event loop: game `game` (the server's number) opened, a move
    // was applied (`ply` moves before it), the game ended.
    void gameOpened(int game, const ClusterGameStart& start);
    void moveApplied(int game, int ply, const Move& move, Millis whiteLeft, Millis blackLeft);
    void gameEnded(int game, const std::string& result);

    const std::string& name() const { return name_; }

private:
    void beat();
    // A failed call from the loop: Redis is taken as away until a heartbeat finds it.
    void lost(const std::string& error);

    const std::string name_;
    RedisLink loopLink_;  // the event loop's
    std::unique_ptr<GameStore> store_;  // on loopLink_
    std::unordered_map<int, long long> stored_;  // server game number -> store number

    RedisLink beatLink_;  // the heartbeat thread's
    NodeRegistry registry_;
    std::atomic<bool> redisUp_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
};

// The node's name when --node is not given: the host name (as far as it is
// a valid node name) and the game port.
std::string defaultNodeName(int port);
