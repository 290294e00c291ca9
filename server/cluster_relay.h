#pragma once
// Players and spectators across the nodes of a cluster (--cluster). A player
// who joins is put in the cluster's pairing queue of its pool (rules and
// time control); the node whose player takes a waiting one off the queue
// referees the game. The waiting player's own node then hands its socket to
// this relay, which copies the bytes both ways through Redis pub/sub: what
// the player sends goes to the referee's channel, what the referee sends it
// comes back and is written to the socket unchanged. On the referee, the
// player from elsewhere is an ordinary connection of the loop, made of one
// end of a socket pair whose other end the relay holds. A spectator of a
// game refereed elsewhere is relayed the same way.
//
//   node Y (holds the socket)                    node X (referees)
//   player <-> socket <-> relay ==Redis==> relay <-> socket pair <-> loop
//
// The relay runs on a thread of its own, like the store (cluster_member.h):
// the loop hands it commands and takes its events, and never waits for
// Redis. Its events wake the loop through wakeFd().
//
// On the wire between relays (cluster/frame_relay.h) GAME is the key of the
// stream at the receiving node: a connection's number there, or the number
// the relay gave a socket pair. Kinds: "attach" (your waiting connection
// GAME is taken; the frame names my key), "close", "requeue" (the pairing
// could not be used: wait again), "watch" (a spectator for game GAME; the
// frame is "KEY SAIDHELLO FEATURES"), "resume" (a player back with its
// token on another node: "KEY SAIDHELLO FEATURES TOKEN"; the node that gave
// a token is found under "chess:token-node:TOKEN", or for a game's opening
// tokens in the game store), "refuse" (no such
// game to watch, or token to resume).
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cluster/frame_relay.h"
#include "cluster/redis_link.h"
#include "server/wake_queue.h"

// What the referee needs of a player or spectator held elsewhere.
struct RelaySeat {
    std::string name;
    bool saidHello = false;
    uint32_t features = 0;
};

// A waiting player's entry in the pairing queue: "NODE ID SAIDHELLO FEATURES NAME".
std::string encodeQueueEntry(const std::string& node, long id, const RelaySeat& seat);
bool decodeQueueEntry(const std::string& text, std::string& node, long& id, RelaySeat& seat);

// The running games of the other nodes of the cluster, by number: their lines of the CH_GAMES list.
using ClusterListing = std::map<int, std::string>;

struct RelayEvent {
    enum Kind {
        PAIRED_HERE,    // `id` takes `partner`, both connections of this node
        PAIRED_AWAY,    // `id` takes connection `key` of node `node`, who is `seat`
        TAKEN,          // waiting or watching `id` is now relayed: hand it over
        WATCHER,        // node `node` asks for a spectator (its `key`) of `game`
        RESUMER,        // node `node` holds a player (its `key`) back with `token`
        WATCH_REFUSED,  // `id` asked to watch a game no node plays, or resume a token no node knows
        LISTING,        // the other nodes' games, as asked for
        GONE,           // a relayed connection from `address` has closed
    };
    Kind kind = GONE;
    long id = 0;
    long partner = 0;
    std::string node;
    long long key = 0;
    RelaySeat seat;
    int game = 0;
    std::shared_ptr<const ClusterListing> listing;
    std::string address;
    std::string token;  // hexadecimal
};

class ClusterRelay {
public:
    ClusterRelay(const RedisAddress& redis, std::string node);
    // Closes every relayed connection, takes its waiting players out of the
    // queue and its games out of the list.
    ~ClusterRelay();
    ClusterRelay(const ClusterRelay&) = delete;
    ClusterRelay& operator=(const ClusterRelay&) = delete;

    // Subscribes to the node's channel and starts the thread; `firstGame`
    // gets the first number of this node's games, different on every node
    // (a spectator names a game by its number, on any node). False with a message.
    bool start(int& firstGame, std::string& error);

    // Readable while events wait for the loop (level-triggered).
    int wakeFd() const { return loopWake_.fd(); }
    std::vector<RelayEvent> takeEvents();

    // From the loop, never waiting:
    // Pairs connection `id` with a waiting player of `pool`, or queues it.
    void pair(long id, const std::string& pool, const RelaySeat& seat);
    // The waiting connection left (or changed its pool: pair() it again after).
    void leave(long id);
    // Connection `id`, TAKEN, is the relay's from now on: its socket and
    // the bytes the loop had queued for it.
    void handOver(long id, int fd, const std::string& address, std::string queued);
    // The loop's end of a socket pair holds a seat (or a spectator) for
    // connection `key` of `node`: the relay bridges `fd` to it and tells it.
    void bridge(int fd, const std::string& node, long long key, int seat);
    // The pairing with connection `key` of `node` cannot be used: it waits again.
    void requeue(const std::string& node, long long key);
    // Connection `id` wants to watch game `game`, which is not this node's.
    void watch(long id, int game, const RelaySeat& seat);
    void refuseWatcher(const std::string& node, long long key);
    // Connection `id` came back with a token this node does not know: the
    // game's referee (from the game store) is asked to take it.
    void resume(long id, const std::string& token, const RelaySeat& seat);
    // A seat of a game refereed here got this token (hexadecimal): a
    // player back with it on any node is sent here.
    void tokenGiven(const std::string& token);
    // A game of this node, its line in the list as it is now; empty when it has ended.
    void listed(int game, std::string line);
    // Asks for the other nodes' games (a LISTING event).
    void askListing();

    const std::string& node() const { return node_; }

private:
    struct Command {
        enum Kind { PAIR, LEAVE, HAND_OVER, BRIDGE, REQUEUE, WATCH, RESUME, REFUSE, ASK_LISTING } kind = PAIR;
        long id = 0;
        std::string pool, node, address, bytes;
        RelaySeat seat;
        long long key = 0;
        int fd = -1, seatIndex = 0, game = 0;
    };
    struct Bridge {
        long long key = 0;
        int fd = -1;
        bool registered = false, watchingOut = false;  // in the thread's epoll set
        std::string peer;      // the node at the other end
        long long remote = 0;  // the stream's key there
        std::string out;       // bytes to write to fd
        bool closeWhenWritten = false;
        bool peerClosed = false;  // the other end said "close": nothing to tell it
        std::string address;  // a player's own connection: told to the loop when it closes
    };
    struct Waiting {
        std::string pool, entry;
        bool queued = true;  // false: Redis could not take it; tried again every second
    };
    // An "attach" came for a connection the loop has not handed over yet.
    struct Expected {
        std::string peer;
        long long remote = 0;
        std::string in;  // what the peer sent meanwhile
        bool closed = false;
    };

    void command(Command c);
    void event(RelayEvent e);
    void run();
    void handle(Command& c);
    void received(const RelayMessage& m);
    void pairNow(long id, const std::string& pool, const std::string& entry);
    void publish(const std::string& to, long long game, int seat, std::string kind, std::string bytes);
    bool publishNow(const std::string& to, long long game, int seat, std::string kind, std::string bytes);
    std::string message(long long game, int seat, std::string kind, std::string bytes) const;
    void ask(long id, int refusedGame, const std::string& to, long long game, int seat, std::string kind,
             std::string bytes);
    void refuse(long id, int game);  // a WATCH_REFUSED for the loop
    void flushPublished();
    Bridge& addBridge(long long key, int fd, const std::string& peer, long long remote);
    void readBridge(Bridge& b);
    bool writeBridge(Bridge& b);
    void closeBridge(long long key, bool tellPeer);
    void updateEvents();
    void sendListing();

    const std::string node_;
    RedisLink link_;  // the thread's (and start's, before the thread)
    RelaySubscriber subscriber_;
    WakeFd relayWake_, loopWake_;
    WakeQueue<Command> commands_{relayWake_};
    WakeQueue<std::string> tokensDue_{relayWake_};
    WakeQueue<RelayEvent> events_{loopWake_};
    std::thread thread_;

    std::mutex mutex_;
    std::map<int, std::string> listingDue_;  // guarded by mutex_: game -> line, empty to remove

    // The thread's.
    std::unordered_map<long long, Bridge> bridges_;
    std::unordered_map<long, Waiting> waiting_;
    std::unordered_map<long, Expected> expected_;
    std::vector<std::pair<std::string, std::string>> published_;  // channel node, message
    std::vector<long long> touched_;  // bridges whose epoll events may need a change
    int poller_ = -1;
    long long nextKey_ = 1LL << 40;  // above any connection's number
    bool subscribed_ = false;
    bool redisLost_ = false;
};
