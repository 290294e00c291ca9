#pragma once
// This server as a node of a cluster (--cluster redis://HOST:PORT): it
// registers itself in Redis and renews its entry every second, and it keeps
// each of its games in the cluster's game store, every applied move with
// both clocks (cluster/game_store.h). Pairing, relaying and fail-over across
// nodes are not here yet: the games are played as on a server of its own.
//
// All of it runs on a thread of the node's own: the event loop only queues
// what happened, in order, and never waits for Redis (a round trip that
// waits for a busy machine's scheduler costs milliseconds, and the loop
// serves every game). Redis going away costs the games nothing: the node
// logs it once, stores nothing while it is away (the heartbeat finds it
// back, and logs that too), and a game that missed moves meanwhile is not
// stored further.
#include <atomic>
#include <memory>
#include <condition_variable>
#include <deque>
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
    // Stores what is queued, ends the thread and leaves the registry.
    ~ClusterMember();
    ClusterMember(const ClusterMember&) = delete;
    ClusterMember& operator=(const ClusterMember&) = delete;

    // Registers the node and starts its thread; false with a message when
    // Redis cannot be reached now (the node does not start: a cluster must
    // be there to join).
    bool start(std::string& error);

    // From the event loop, never waiting: game `game` (the server's number)
    // opened, a move was applied (`ply` moves before it), the game ended.
    void gameOpened(int game, const ClusterGameStart& start);
    void moveApplied(int game, int ply, const Move& move, Millis whiteLeft, Millis blackLeft);
    void gameEnded(int game, const std::string& result);

    const std::string& name() const { return name_; }

private:
    struct Event {
        enum Kind { OPENED, MOVED, ENDED } kind = OPENED;
        int game = 0;
        ClusterGameStart start;  // OPENED
        int ply = 0;             // MOVED
        Move move{0, 0, 0, 0};
        Millis whiteLeft = 0, blackLeft = 0;
        long long at = 0;    // ms since the epoch
        std::string result;  // ENDED
    };
    void queue(Event event);
    void run();
    void store(const Event& event);
    // A failed call: Redis is taken as away until a heartbeat finds it.
    void lost(const std::string& error);

    const std::string name_;
    RedisLink link_;  // the thread's (and start's, before the thread)
    std::unique_ptr<GameStore> store_;
    NodeRegistry registry_;
    std::unordered_map<int, long long> stored_;  // the thread's: server game number -> store number
    std::atomic<bool> redisUp_{false};
    bool overflowLogged_ = false;  // guarded by mutex_

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> events_;  // guarded by mutex_
    bool stopping_ = false;     // guarded by mutex_
    std::thread thread_;
};

// The node's name when --node is not given: the host name (as far as it is
// a valid node name) and the game port.
std::string defaultNodeName(int port);
