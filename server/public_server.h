#pragma once
// The public server: one thread, one epoll loop, every connection
// non-blocking. Players who join wait in a queue and are paired two by two in
// order of arrival; each pair gets a Table (a game refereed as in the one-game
// server), and a finished game frees its seats. Around that loop sit the
// reconnect tokens, the spectators, the list of games, the limits a public
// server needs and the archive.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/cluster_relay.h"
#include "server/connection.h"
#include "server/options.h"
#include "server/table.h"
#include "server/throttle.h"
#include "server/timer_queue.h"

class GameArchive;
class ArchiveWriter;
class LivePublisher;

class PublicServer {
public:
    // `archive` may be null: then games are not kept. Otherwise it is written
    // by the server's archive thread until the server is destroyed. The game
    // clocks read `time`.
    PublicServer(const ServerOptions& options, GameArchive* archive, const TimeSource& time = steadyTimeSource());
    ~PublicServer();
    PublicServer(const PublicServer&) = delete;
    PublicServer& operator=(const PublicServer&) = delete;

    // Listens and serves until `stop` becomes true, then tells everyone,
    // records the unfinished games and closes. Returns the exit status: 0,
    // or 1 when the port could not be opened.
    int run(const std::atomic<bool>& stop);

    // The parts of run, for harnesses that bring their own connections.
    // Opens the port; false after printing why.
    bool listen();
    // Serves a connection that did not come through the port.
    Connection* adopt(int fd, const char* address, bool loopback);
    // One pass of the loop, waiting at most waitMs for something to happen.
    void pass(int waitMs);
    // Tells everyone, records unfinished games, closes every connection.
    void shutDown();
    bool idle() const { return connections_.empty() && tables_.empty(); }
    // Each pass ends by telling `live` (when not null) what changed in the games.
    void publishTo(LivePublisher* live) { live_ = live; }
    // Keeps the games and their moves in the cluster's Redis (--cluster),
    // and takes over the games of nodes that died (server/cluster_failover.cpp).
    void joinCluster(ClusterMember* node);
    // Pairs, relays and lists across the cluster's nodes through `relay`;
    // this node's games are numbered from `firstGame`.
    void joinRelay(ClusterRelay* relay, int firstGame);
    // Connections, games and deadlines the passes have looked at so far: a
    // pass should cost what happened in it, not the number of connections.
    long visits() const { return visits_; }

private:
    void acceptAll();
    bool admitAddress(const char* address, bool loopback);
    void readFrom(Connection& c);
    void readFrames(Connection& c);
    bool admit(Connection& c);
    void dispatch(Connection& c);
    void dispatchPlaying(Connection& c, Table& t);
    bool chatAllowed(Connection& c, Table& t);
    void hello(Connection& c);
    void chooseTimeControl(Connection& c);
    void chooseRules(Connection& c);
    GameTerms termsOf(const Connection& c) const;
    void join(Connection& c);
    void resume(Connection& c);
    bool resumeByToken(Connection& c, const std::string& token);
    // `guess`: counts against the address's failed resumes.
    void resumeFailed(Connection& c, Clock::time_point now, bool guess = true);
    void takeOverGames();
    void adoptGame(const ClusterGame& game);
    void watch(Connection& c);
    void askGames(Connection& c);
    void answerGames(Connection& c, Clock::time_point now);
    const std::string& gamesPage(int from);
    void refuse(Connection& c, const char* why);
    void drop(Connection& c, const char* why);
    void detach(Connection& c);
    void pair();
    void expireTimers();
    // The first connection due to have joined: when it is due (steady
    // milliseconds), or -1 when none is waiting. Forgets those that are gone.
    Millis nextJoinDue();
    void expireJoins(Clock::time_point now);
    void expire(TimerQueue::Key key, Clock::time_point now);
    void tableChanged(int number) { changedTables_.push_back(number); }
    void settleTables();
    void reap();
    bool reapOne(Connection& c);
    Connection* connection(long id);
    void watchWrites(Connection& c);
    Table* tableOf(const Connection& c);
    void openTable(Connection* first, Connection* second);

    // In a cluster (public_server_cluster.cpp).
    static constexpr uint64_t RELAY_EVENTS_ID = ~uint64_t(0);
    RelaySeat relaySeatOf(const Connection& c) const;
    void askClusterPair(Connection& c);
    void clusterRequeue(Connection& c);
    void clusterPass(bool eventsReady);
    Connection* adoptRelayed(const RelaySeat& seat, int& relayEnd);
    void clusterHandOvers();
    void clusterWatch(Connection& c, int game);
    void clusterResume(Connection& c, const std::string& token);
    void resumeRelayed(const RelayEvent& e);
    bool clusterListingReady(Clock::time_point now);

    // The epoll key of the cluster thread's eventfd: it has games or answers for the loop.
    static constexpr uint64_t CLUSTER_ID = UINT64_MAX - 1;  // RELAY_EVENTS_ID is UINT64_MAX

    ServerOptions options_;
    std::unique_ptr<ArchiveWriter> archiveWriter_;
    TableShared shared_;
    int listener_ = -1;
    int epoll_ = -1;
    long nextSerial_ = 1;
    int nextGame_ = 1;
    std::unordered_map<long, std::unique_ptr<Connection>> connections_;
    // The same connections by descriptor, found without a hash for every
    // event and every write: a connection's id carries its descriptor in its
    // low bits (idOf), and a slot's id tells an old connection from a new one.
    std::vector<Connection*> byDescriptor_;
    std::vector<long> touched_;  // connections to look at after this pass
    std::vector<long> readAgain_;  // connections with frames read but not yet handled
    std::deque<long> queue_;  // joined players waiting, in order of arrival
    std::map<int, std::unique_ptr<Table>> tables_;  // in order, for the list of games
    std::unordered_map<int, Table*> tableIndex_;    // the same, found at once: looked up for every frame
    // The game last looked up: a move's frame asks for its game two or three
    // times in a row (admitted, handled, settled).
    int lastGame_ = 0;
    Table* lastTable_ = nullptr;
    std::map<int, std::string> pages_;  // CH_GAMES pages made in this pass, by first number asked
    FailureLimit failedResumes_;
    RefusalLog refusals_;
    Clock::time_point lastSummary_ = Clock::now();
    TimerQueue timers_;  // on the steady clock: stalls, lists waiting, players away
    // Every connection is due to have joined the same time after it came,
    // so these deadlines fall in the order the connections came: a queue of
    // their ids in that order, eight bytes each, rather than an entry each
    // in the heap and its index.
    std::deque<long> joinsDue_;
    TimerQueue flags_;   // on the game clocks' time source: when each running clock's flag can fall
    std::vector<int> changedTables_;  // games something happened to in this pass
    LivePublisher* live_ = nullptr;
    long visits_ = 0;
    std::unordered_map<long long, int> takenOver_;  // the cluster's store numbers of games taken over, to ours
    ClusterRelay* relay_ = nullptr;
    std::vector<long> clusterJoins_;  // joined in this pass: queued in the cluster at its end
    std::vector<long> handOvers_;     // served by another node from now on: for the relay
    std::unordered_map<long, std::string> remoteResumes_;  // back with a token (its bytes) that another node may know
    std::shared_ptr<const ClusterListing> clusterListing_;  // the other nodes' games
    Clock::time_point listingAt_, listingAskedAt_;
    bool listingAsked_ = false;
};
