#pragma once
// This server as a node of a cluster (--cluster redis://HOST:PORT): it
// registers itself in Redis and renews its entry every second, and it keeps
// each of its games in the cluster's game store, every applied move with
// both clocks (cluster/game_store.h). It takes over the games of nodes that
// died (server/cluster_takeover.h): a player who comes back with a token
// this node does not know is looked up in the store, and games whose
// players never come back are claimed by a sweep and end as abandoned.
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
#include <deque>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include <chrono>

#include "chess/move.h"
#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "cluster/node_registry.h"
#include "cluster/redis_link.h"
#include "server/wake_queue.h"

class GameStore;

// How long a node's entry lives without a heartbeat, and how often it beats.
constexpr int NODE_TTL_MS = 3000;
constexpr int HEARTBEAT_MS = 1000;

// How often a node looks for games whose referee died, and how long such a
// game is seen without a referee before the sweep takes it: its players'
// own returns come first (they reconnect within a few seconds), so the node
// they reach takes the game.
constexpr int ORPHAN_SWEEP_MS = 1000;
constexpr int ORPHAN_GRACE_MS = 5000;
// A token whose game's node still looks alive is looked up again this often,
// for up to a node's time to live and a beat: a node killed a moment ago has
// not left the registry yet, and its players are back within that time.
constexpr int LOOKUP_RETRY_MS = 250;
constexpr int LOOKUP_PATIENCE_MS = NODE_TTL_MS + HEARTBEAT_MS;

// A game as the node hands it to the store when it opens.
struct ClusterGameStart {
    RuleSet rules = DEFAULT_RULES;
    TimeControl timeControl;
    std::string white, black;
    std::string whiteToken, blackToken;  // hexadecimal
    uint32_t whiteFeatures = 0, blackFeatures = 0;
};

// A game this node took over from a node that died, as the event loop
// rebuilds it: seat 0 plays white, seat 1 black.
struct ClusterGame {
    long long storeNumber = 0;
    std::string referee;  // the node it came from
    RuleSet rules = DEFAULT_RULES;
    TimeControl timeControl;
    std::string names[2];
    std::string tokens[2];  // hexadecimal
    uint32_t features[2] = {0, 0};
    std::vector<Move> moves;
    std::vector<Millis> clockAfter;  // the mover's time after each move
    Millis whiteLeft = 0, blackLeft = 0;
    Millis spent = 0;     // time since the last move (or the start): the side to move's
    Millis awayMs = 0;    // how long its players have been gone already
    long long started = 0;  // ms since the epoch
};

// What a look-up or the sweep hands to the event loop: a game to rebuild
// (`claimed`), and the connection that asked with its token (0: the sweep).
struct ClusterTakeOver {
    long connection = 0;
    std::string token;  // as the player sent it (16 bytes)
    bool claimed = false;
    ClusterGame game;   // when claimed
    std::string refusal;  // why the token leads nowhere here, for the log
    bool unknown = false;  // no game of the cluster has the token: a failed resume like any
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
    // A token this node does not know, sent by connection `connection`:
    // looked up in the store, and its game taken over when its node died.
    // The answer comes from takeOvers(), whatever it is.
    void lookUp(long connection, const std::string& token);
    // Game `game` (the server's number) is the store's game `storeNumber`,
    // taken over: its moves are stored from now on.
    void adopted(int game, long long storeNumber);
    // A seat's token was renewed: `white` names the seat.
    void tokenRenewed(int game, bool white, const std::string& token, uint32_t features);
    // The answers and claimed games since the last call, in order.
    std::vector<ClusterTakeOver> takeOvers();
    // The moves done with since the last call, as (game, ply): in the store,
    // or never to be (Redis away, the game not stored). Their announcements
    // wait for this (server/table.h).
    std::vector<std::pair<int, int>> storedMoves();
    // Readable when takeOvers() or storedMoves() has something (an eventfd; -1 when none).
    int readyFd() const { return loopWake_.fd(); }
    // New games are taken only while Redis is there to keep them.
    bool takesNewGames() const { return redisUp_.load(); }

    const std::string& name() const { return name_; }

private:
    struct Event {
        enum Kind { OPENED, MOVED, ENDED, LOOKUP, ADOPTED, TOKEN } kind = OPENED;
        int game = 0;
        long connection = 0;          // LOOKUP
        std::string token;            // LOOKUP (raw), TOKEN (hexadecimal)
        long long storeNumber = 0;    // ADOPTED
        bool white = false;           // TOKEN
        uint32_t features = 0;        // TOKEN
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
    void storeMoves(std::vector<const Event*>& moves);
    void notStored(int game, const std::string& error);
    // A failed call: Redis is taken as away until a heartbeat finds it.
    void lost(const std::string& error);
    // False when the game's node `referee` still looks alive: try again later.
    bool lookUpToken(const Event& event, bool lastTry, std::string& referee);
    void retryLookUps();
    void endStale();
    void sweepOrphans();
    void handOver(ClusterTakeOver takeOver);

    const std::string name_;
    RedisLink link_;  // the thread's (and start's, before the thread)
    std::unique_ptr<GameStore> store_;
    NodeRegistry registry_;
    std::unordered_map<int, long long> stored_;  // the thread's: server game number -> store number
    std::unordered_set<long long> claimed_;       // the thread's: store numbers taken over by this node
    // The thread's: games that missed a move while Redis was away. Their
    // entries are ended when Redis is back, so that no node takes one over
    // from a position its players have left.
    std::vector<long long> stale_;
    std::unordered_map<long long, std::chrono::steady_clock::time_point> orphanSince_;  // the thread's
    std::chrono::steady_clock::time_point nextSweep_;
    struct WaitingLookUp {
        Event event;
        std::chrono::steady_clock::time_point giveUp;
        std::string referee;  // the node that looked alive
    };
    std::deque<WaitingLookUp> waitingLookUps_;  // the thread's, in order of arrival
    std::chrono::steady_clock::time_point nextRetry_ = std::chrono::steady_clock::time_point::max();
    std::atomic<bool> redisUp_{false};
    bool overflowLogged_ = false;  // the loop's

    WakeFd threadWake_, loopWake_;
    WakeQueue<Event> events_{threadWake_};
    WakeQueue<ClusterTakeOver> takeOvers_{loopWake_};
    WakeQueue<std::pair<int, int>> storedMoves_{loopWake_};
    std::thread thread_;
};

// The node's name when --node is not given: the host name (as far as it is
// a valid node name) and the game port.
std::string defaultNodeName(int port);
