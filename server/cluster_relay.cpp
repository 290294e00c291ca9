/*
 * Joins players, spectators and returning players on this node with games on other nodes, through
 * Redis, on a thread of its own. The loop's calls become commands for run(), and answers return as
 * events through takeEvents(). A connection that asks for something sits in waiting_; an "attach"
 * from another node moves it to expected_, and handing over its socket makes it a bridge, whose
 * bytes travel as published messages. On the game's side bridge() makes the matching end. Those
 * maps are the thread's alone, while listingDue_ is shared under the mutex. Most messages are
 * gathered in published_ and sent at the end of a pass.
 */
#include "server/cluster_relay.h"

#include <hiredis/hiredis.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>

#include "cluster/node_registry.h"
#include "cluster/pairing_queue.h"
#include "server/log.h"

namespace {

constexpr const char* LISTING_KEY = "chess:listing";  // game number -> "NODE\tLINE"
constexpr const char* NODE_SEQUENCE_KEY = "chess:node-sequence";
// "chess:token-node:TOKEN" -> the node that gave the token; kept for a day.
constexpr const char* TOKEN_NODE_SECONDS = "86400";
// Each start of a node takes the next block of game numbers; the blocks
// come round again after this many starts.
constexpr int NUMBER_BLOCKS = 2000;
// The last block begins at 2000 * 1000000 + 1 = 2000000001, and its million numbers stay below the
// int limit of 2147483647. Raising either constant needs this sum checked again.
constexpr int NUMBER_BLOCK = 1000000;
// The games' lines are written to Redis this often, the latest of each.
constexpr int LISTING_MS = 200;
// The longest sleep of the thread. Its timers are looked at only after a wait, so each may run
// this much late.
constexpr int WAIT_MS = 100;
// Also the pause between tries to pair the players whom a lost Redis left out of the queue.
constexpr int RESUBSCRIBE_MS = 1000;
constexpr size_t READ_SIZE = 16 * 1024;
// A connection that does not read what is relayed to it is closed past this.
constexpr size_t MAX_RELAYED_BYTES = 512 * 1024;
// Queue entries that cannot be read are skipped, this many in a row at most.
constexpr int PAIR_TRIES = 4;

// Digits only, so signs and blanks are refused. At most 18 of them: the largest,
// 999999999999999999, is below the limit of long long (about 9.22e18), so strtoll cannot overflow.
// On false `value` is left as it was.
bool readNumber(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// "KEY SAIDHELLO FEATURES", a spectator's request.
std::string encodeWatcher(long long key, const RelaySeat& seat) {
    return std::to_string(key) + " " + (seat.saidHello ? "1" : "0") + " " + std::to_string(seat.features);
}

bool decodeWatcher(const std::string& text, long long& key, RelaySeat& seat) {
    const size_t a = text.find(' ');
    const size_t b = a == std::string::npos ? a : text.find(' ', a + 1);
    long long hello = 0, features = 0;
    // The test for npos comes first because the pieces after it are cut at `a` and `b`. Features
    // above 32 bits are refused rather than cut by the cast below. "42 1 3" gives key 42, a hello
    // said and features 3.
    if (b == std::string::npos || !readNumber(text.substr(0, a), key) ||
        !readNumber(text.substr(a + 1, b - a - 1), hello) || hello > 1 ||
        !readNumber(text.substr(b + 1), features) || features > 0xffffffffLL)
        return false;
    seat.saidHello = hello == 1;
    seat.features = uint32_t(features);
    return true;
}

}  // namespace

// The name comes last because it may hold spaces: "a-7000 12 1 3 Blue Knight". The same text is
// needed again to take the entry out of the queue.
std::string encodeQueueEntry(const std::string& node, long id, const RelaySeat& seat) {
    return node + " " + std::to_string(id) + " " + (seat.saidHello ? "1" : "0") + " " +
           std::to_string(seat.features) + " " + seat.name;
}

bool decodeQueueEntry(const std::string& text, std::string& node, long& id, RelaySeat& seat) {
    const size_t a = text.find(' ');
    if (a == std::string::npos) return false;
    node = text.substr(0, a);
    const size_t b = text.find(' ', a + 1);
    if (b == std::string::npos) return false;
    long long number = 0;
    // The id must be positive, and the node name must be valid because it becomes part of a Redis
    // channel name.
    if (!validNodeName(node) || !readNumber(text.substr(a + 1, b - a - 1), number) || number <= 0) return false;
    id = long(number);
    const size_t c = text.find(' ', b + 1);
    if (c == std::string::npos) return false;
    long long key = 0;
    const std::string rest = text.substr(c + 1);
    // The two fields in the middle have the layout of a watcher's request, so they are read as one
    // with a made-up key of 1. In "a-7000 12 1 3 Blue Knight" `rest` is "3 Blue Knight" and the
    // text decoded is "1 1 3".
    if (!decodeWatcher("1 " + text.substr(b + 1, c - b - 1) + " " + rest.substr(0, rest.find(' ')), key, seat))
        return false;
    const size_t d = rest.find(' ');
    if (d == std::string::npos) return false;
    seat.name = rest.substr(d + 1);
    return true;
}

// Two connections to Redis: under the usual protocol one that has subscribed takes no ordinary
// commands. The subscriber is given node_, as the parameter has been moved from by then.
ClusterRelay::ClusterRelay(const RedisAddress& redis, std::string node)
    : node_(std::move(node)), link_(redis), subscriber_(redis, node_) {}

ClusterRelay::~ClusterRelay() {
    // run() handles the commands already queued, then clears this node's traces from Redis and
    // returns; the join waits for that.
    commands_.stop();
    if (thread_.joinable()) thread_.join();
}

bool ClusterRelay::start(int& firstGame, std::string& error) {
    // Subscribed first, so a node that cannot hear the others does not use up a block of numbers.
    if (!subscriber_.subscribe(error)) return false;
    // INCR is atomic: two nodes starting at the same moment get different numbers.
    RedisReply r = link_.command({"INCR", NODE_SEQUENCE_KEY});
    if (!r || r->type != REDIS_REPLY_INTEGER) {
        error = r ? "an unexpected reply from Redis" : link_.error();
        return false;
    }
    // The first start gives (0 % 2000 + 1) * 1000000 + 1 = 1000001, the 2000th gives 2000000001,
    // and the 2001st begins at 1000001 again.
    firstGame = int((r->integer - 1) % NUMBER_BLOCKS + 1) * NUMBER_BLOCK + 1;
    // Lines a former run of this node left in the list.
    RedisReply all = link_.command({"HGETALL", LISTING_KEY});
    // HGETALL lists fields and values in turn, hence the step of two. The tab belongs to the
    // prefix compared, so "node1" does not match the lines of "node10". A failed call leaves `all`
    // null and the loop does nothing.
    for (size_t i = 0; all && i + 1 < all->elements; i += 2)
        if (replyText(all->element[i + 1]).rfind(node_ + "\t", 0) == 0)
            link_.command({"HDEL", LISTING_KEY, replyText(all->element[i])});
    subscribed_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

std::vector<RelayEvent> ClusterRelay::takeEvents() {
    // Cleared before the take, so an event pushed just after it wakes the loop again.
    loopWake_.clear();
    return events_.take();
}

void ClusterRelay::command(Command c) { commands_.push(std::move(c)); }

void ClusterRelay::event(RelayEvent e) { events_.push(std::move(e)); }

void ClusterRelay::pair(long id, const std::string& pool, const RelaySeat& seat) {
    Command c;
    c.kind = Command::PAIR;
    c.id = id;
    c.pool = pool;
    c.seat = seat;
    command(std::move(c));
}

void ClusterRelay::leave(long id) {
    Command c;
    c.kind = Command::LEAVE;
    c.id = id;
    command(std::move(c));
}

// The thread owns `fd` from here on and closes it itself. `queued` holds the bytes to be written
// to the player ahead of what the other node sends.
void ClusterRelay::handOver(long id, int fd, const std::string& address, std::string queued) {
    Command c;
    c.kind = Command::HAND_OVER;
    c.id = id;
    c.fd = fd;
    c.address = address;
    c.bytes = std::move(queued);
    command(std::move(c));
}

// `key` is the connection's number on `node`, to which the answer is addressed. The thread takes
// over `fd` here as well.
void ClusterRelay::bridge(int fd, const std::string& node, long long key, int seat) {
    Command c;
    c.kind = Command::BRIDGE;
    c.fd = fd;
    c.node = node;
    c.key = key;
    c.seatIndex = seat;
    command(std::move(c));
}

void ClusterRelay::requeue(const std::string& node, long long key) {
    Command c;
    c.kind = Command::REQUEUE;
    c.node = node;
    c.key = key;
    command(std::move(c));
}

void ClusterRelay::watch(long id, int game, const RelaySeat& seat) {
    Command c;
    c.kind = Command::WATCH;
    c.id = id;
    c.game = game;
    c.seat = seat;
    command(std::move(c));
}

void ClusterRelay::resume(long id, const std::string& token, const RelaySeat& seat) {
    Command c;
    c.kind = Command::RESUME;
    c.id = id;
    c.bytes = token;
    c.seat = seat;
    command(std::move(c));
}

void ClusterRelay::refuseWatcher(const std::string& node, long long key) {
    Command c;
    c.kind = Command::REFUSE;
    c.node = node;
    c.key = key;
    command(std::move(c));
}

void ClusterRelay::listed(int game, std::string line) {
    // Kept apart from the commands: only the latest line of a game matters.
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty line takes the game off the list: run() turns it into an HDEL.
    listingDue_[game] = std::move(line);
}

void ClusterRelay::tokenGiven(const std::string& token) { tokensDue_.push(token); }

void ClusterRelay::askListing() {
    Command c;
    c.kind = Command::ASK_LISTING;
    command(std::move(c));
}

// The thread: commands from the loop, messages from the other nodes, bytes
// from the relayed connections, in one wait.
void ClusterRelay::run() {
    poller_ = epoll_create1(EPOLL_CLOEXEC);
    const auto watchFd = [&](int fd, uint64_t data) {
        epoll_event ev{};
        // Level-triggered: what a pass leaves unread is reported again by the next wait, so
        // readers need not drain a socket.
        ev.events = EPOLLIN;
        ev.data.u64 = data;
        epoll_ctl(poller_, EPOLL_CTL_ADD, fd, &ev);
    };
    constexpr uint64_t WAKE = ~uint64_t(0), SUBSCRIBER = ~uint64_t(1);  // bridges by their keys, far below
    watchFd(relayWake_.fd(), WAKE);
    int subscribedFd = subscriber_.fd();
    if (subscribedFd >= 0) watchFd(subscribedFd, SUBSCRIBER);
    using Steady = std::chrono::steady_clock;
    auto nextListing = Steady::now() + std::chrono::milliseconds(LISTING_MS);
    auto nextSubscribe = Steady::now();
    auto nextPairing = Steady::now();
    std::map<int, std::string> listingHere;  // the lines this node has put in the list
    for (;;) {
        epoll_event ready[128];
        // A wait that fails, for instance through a signal, gives -1; the loop over `ready` then
        // does nothing while commands and timers are still served.
        const int n = epoll_wait(poller_, ready, 128, WAIT_MS);
        // Cleared before the queues are taken, so that a push made meanwhile ends the next wait.
        relayWake_.clear();
        bool stopping = false;
        std::vector<Command> batch = commands_.take(&stopping);
        // After the commands: the tokens given before any of them come with them.
        std::vector<std::string> tokens = tokensDue_.take();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Moved out under the lock and written later without it: the event loop, which calls
            // listed(), never waits for a Redis round trip here. A newer line replaces one still
            // waiting.
            for (auto& entry : listingDue_) listingHere[entry.first] = entry.second;
            listingDue_.clear();
        }
        // Before the commands: a resume asked for now may name a token given just before.
        if (!tokens.empty()) {
            std::vector<std::vector<std::string>> writes;
            for (const std::string& t : tokens) writes.push_back({"SET", "chess:token-node:" + t, node_, "EX", TOKEN_NODE_SECONDS});
            if (writes.size() == 1) link_.command(writes[0]); else link_.transaction(writes);
            tokens.clear();
        }
        for (Command& c : batch) handle(c);
        // Checked after the commands, so that sockets in the last batch have become bridges or
        // been closed before the cleanup below.
        if (stopping) break;
        bool subscriberReady = false;
        for (int k = 0; k < n; ++k) {
            const uint64_t data = ready[k].data.u64;
            if (data == SUBSCRIBER) {
                subscriberReady = true;
                continue;
            }
            if (data == WAKE) continue;
            auto it = bridges_.find((long long)data);
            // A command or an earlier event of this pass may have closed the bridge. Events carry
            // its key and not a pointer, so such a one is simply not found.
            if (it == bridges_.end()) continue;
            if (ready[k].events & EPOLLOUT) writeBridge(it->second);
            // Looked up again because writeBridge() may have closed the bridge and erased it.
            it = bridges_.find((long long)data);
            // A hang-up or error goes through the read as well: recv() reports it and the bridge
            // is closed there.
            if (it != bridges_.end() && (ready[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) readBridge(it->second);
        }
        if (subscriberReady) {
            std::vector<RelayMessage> messages;
            std::string error;
            const bool ok = subscriber_.receive(messages, 0, error);
            // Messages that came before a failure are still worked through.
            for (const RelayMessage& m : messages) received(m);
            if (!ok) {
                logLine(0, "cluster: relay lost (%s): frames from other nodes wait until Redis is back", error.c_str());
                epoll_ctl(poller_, EPOLL_CTL_DEL, subscribedFd, nullptr);
                subscribedFd = -1;
                subscribed_ = false;
            }
        }
        if (redisLost_ && Steady::now() >= nextPairing) {
            nextPairing = Steady::now() + std::chrono::milliseconds(RESUBSCRIBE_MS);
            std::vector<long> unqueued;
            // The ids are gathered first, since pairNow() erases from waiting_ while it pairs.
            for (auto& entry : waiting_)
                if (!entry.second.queued) unqueued.push_back(entry.first);
            for (long id : unqueued) {
                auto w = waiting_.find(id);
                // An earlier round of this loop may have paired this player already.
                if (w == waiting_.end()) continue;
                // A copy, because pairNow() takes the pool and the entry by reference and may
                // erase the element that holds them.
                const Waiting again = w->second;
                pairNow(id, again.pool, again.entry);
                if (redisLost_) break;  // still away: the others wait for the next try
            }
        }
        if (!subscribed_ && Steady::now() >= nextSubscribe) {
            nextSubscribe = Steady::now() + std::chrono::milliseconds(RESUBSCRIBE_MS);
            std::string error;
            if (subscriber_.subscribe(error)) {
                subscribed_ = true;
                subscribedFd = subscriber_.fd();
                watchFd(subscribedFd, SUBSCRIBER);
                logLine(0, "cluster: relay back");
            }
        }
        // After everything that can add a bridge or change what it has to write, so that the next
        // wait uses the right events.
        updateEvents();
        flushPublished();
        if (Steady::now() >= nextListing) {
            nextListing = Steady::now() + std::chrono::milliseconds(LISTING_MS);
            std::vector<std::vector<std::string>> writes;
            for (auto it = listingHere.begin(); it != listingHere.end();) {
                if (it->second.empty()) {
                    writes.push_back({"HDEL", LISTING_KEY, std::to_string(it->first)});
                } else {
                    writes.push_back({"HSET", LISTING_KEY, std::to_string(it->first), node_ + "\t" + it->second});
                }
                // Dropped once put into the batch, so a round sends only the lines that came since
                // the last one.
                it = listingHere.erase(it);
            }
            if (!writes.empty()) link_.transaction(writes);
        }
    }
    // Stopping: the waiting leave the queue, the relayed are closed, the games leave the list.
    PairingQueue queue(link_);
    for (auto& entry : waiting_) {
        bool removed = false;
        std::string error;
        // An empty pool marks a connection waiting for a watch or a resume, which is in no queue.
        if (!entry.second.pool.empty()) queue.leave(entry.second.pool, entry.second.entry, removed, error);
    }
    std::vector<long long> keys;
    // Gathered first, as closeBridge() erases from the map being walked.
    for (auto& entry : bridges_) keys.push_back(entry.first);
    for (long long key : keys) closeBridge(key, true);
    // The closes above are only gathered; without this the other nodes would not hear of them.
    flushPublished();
    RedisReply all = link_.command({"HGETALL", LISTING_KEY});
    for (size_t i = 0; all && i + 1 < all->elements; i += 2)
        if (replyText(all->element[i + 1]).rfind(node_ + "\t", 0) == 0)
            link_.command({"HDEL", LISTING_KEY, replyText(all->element[i])});
    close(poller_);
}

// Bridges added, or whose bytes to write came or went, wait for the right events.
void ClusterRelay::updateEvents() {
    for (long long key : touched_) {
        auto it = bridges_.find(key);
        if (it == bridges_.end()) continue;
        Bridge& b = it->second;
        const bool wantOut = !b.out.empty();
        // A key can be in touched_ several times in a pass; after the first the state already
        // matches and nothing is done.
        if (b.registered && wantOut == b.watchingOut) continue;
        epoll_event ev{};
        // EPOLLOUT is asked for only while bytes wait: a socket with room is always writable and
        // would end every wait at once.
        ev.events = EPOLLIN | EPOLLRDHUP | (wantOut ? uint32_t(EPOLLOUT) : 0u);
        ev.data.u64 = uint64_t(key);
        epoll_ctl(poller_, b.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, b.fd, &ev);
        b.registered = true;
        b.watchingOut = wantOut;
    }
    touched_.clear();
}

ClusterRelay::Bridge& ClusterRelay::addBridge(long long key, int fd, const std::string& peer, long long remote) {
    Bridge& b = bridges_[key];
    b.key = key;
    b.fd = fd;
    b.peer = peer;
    b.remote = remote;
    // The socket is not in the epoll set yet; updateEvents() adds it at the end of the pass.
    touched_.push_back(key);
    return b;
}

void ClusterRelay::handle(Command& c) {
    switch (c.kind) {
        case Command::PAIR: {
            const std::string entry = encodeQueueEntry(node_, c.id, c.seat);
            // Entered before pairNow(), which marks or erases this element. The entry's text is
            // kept because leaving the queue has to name exactly the same one.
            waiting_[c.id] = {c.pool, entry, true};
            pairNow(c.id, c.pool, entry);
            return;
        }
        case Command::LEAVE: {
            auto w = waiting_.find(c.id);
            if (w != waiting_.end()) {
                bool removed = false;
                std::string error;
                // Another node may have taken the entry a moment before. Its "attach" then finds
                // no waiting connection and is answered with a "close".
                if (!w->second.pool.empty()) PairingQueue(link_).leave(w->second.pool, w->second.entry, removed, error);
                waiting_.erase(w);
            }
            auto e = expected_.find(c.id);
            if (e != expected_.end()) {
                // Taken, but gone before the loop handed it over: its seat is told.
                if (!e->second.closed) publish(e->second.peer, e->second.remote, 0, "close", "");
                expected_.erase(e);
            }
            return;
        }
        case Command::HAND_OVER: {
            // A connection is expected only after its TAKEN event. If it is not, the socket has no
            // game to go to and is closed, and the loop gets its address back with GONE.
            auto e = expected_.find(c.id);
            if (e == expected_.end()) {
                close(c.fd);
                event({RelayEvent::GONE, 0, 0, "", 0, {}, 0, nullptr, c.address, ""});
                return;
            }
            Bridge& b = addBridge(c.id, c.fd, e->second.peer, e->second.remote);
            // The loop's unwritten bytes go first, then the frames that came from the other node
            // before the socket did, so the player reads them in order.
            b.out = std::move(c.bytes) + e->second.in;
            b.address = c.address;
            // If the other side has closed already, what is left is still written. peerClosed
            // keeps a "close" from being sent back to it.
            b.closeWhenWritten = b.peerClosed = e->second.closed;
            expected_.erase(e);
            // Nothing may use `b` after this call, which can close the bridge and erase it.
            writeBridge(b);
            return;
        }
        case Command::BRIDGE: {
            // This end's own key, sent along in "attach" so that the other node can address its
            // bytes to it. The other kind of bridge is filed under its connection id in the same
            // map, so the two ranges must not meet.
            const long long key = nextKey_++;
            addBridge(key, c.fd, c.node, c.key);
            publish(c.node, c.key, c.seatIndex, "attach", std::to_string(key));
            return;
        }
        case Command::REQUEUE:
            publish(c.node, c.key, 0, "requeue", "");
            return;
        case Command::WATCH: {
            RedisReply r = link_.command({"HGET", LISTING_KEY, std::to_string(c.game)});
            const std::string value = r ? replyText(r.get()) : "";
            const std::string node = value.substr(0, value.find('\t'));
            // An empty value means that no line is listed for the game or that Redis failed. A
            // game listed under this node's own name is refused too, as the request is meant for
            // another node.
            if (value.empty() || node == node_ || !validNodeName(node)) return refuse(c.id, c.game);
            ask(c.id, c.game, node, c.game, RELAY_SPECTATOR, "watch", encodeWatcher(c.id, c.seat));
            return;
        }
        case Command::RESUME: {
            // The node that gave the token; else the referee of the token's game, as the store has them.
            RedisReply given = link_.command({"GET", "chess:token-node:" + c.bytes});
            // "1" only has to pass the check for a positive number below when the node is known
            // from the token itself; the receiver of a "resume" does not read the game.
            std::string node = given ? replyText(given.get()) : "", game = "1";
            // Otherwise two steps: from the token to the store's game number, and from that game
            // to its referee. Without a number the second is not asked and the node stays empty.
            if (node.empty()) {
                RedisReply number = link_.command({"GET", "chess:token:" + c.bytes});
                game = number ? replyText(number.get()) : "";
                RedisReply referee = game.empty() ? nullptr : link_.command({"HGET", "chess:game:" + game, "referee"});
                node = referee ? replyText(referee.get()) : "";
            }
            long long n = 0;
            if (!readNumber(game, n) || n <= 0 || node == node_ || !validNodeName(node)) return refuse(c.id, 0);
            // A node that died a moment ago is still in the registry but
            // hears nothing: the player is refused at once, and its node
            // looks the game up in the store to take it over.
            ask(c.id, 0, node, n, 0, "resume", encodeWatcher(c.id, c.seat) + " " + c.bytes);
            return;
        }
        case Command::REFUSE:
            publish(c.node, c.key, RELAY_SPECTATOR, "refuse", "");
            return;
        case Command::ASK_LISTING:
            sendListing();
            return;
    }
}

void ClusterRelay::pairNow(long id, const std::string& pool, const std::string& entry) {
    PairingQueue queue(link_);
    for (int tries = 0; tries < PAIR_TRIES; ++tries) {
        std::string partner, error;
        if (!queue.pairOrWait(pool, entry, partner, error)) {
            // No new games without Redis: the player waits until it is back.
            if (!redisLost_) logLine(0, "cluster: cannot pair (%s): no new games until Redis is back", error.c_str());
            // Makes run() try again every second; `queued` below marks which players that
            // concerns.
            redisLost_ = true;
            auto w = waiting_.find(id);
            if (w != waiting_.end()) w->second.queued = false;
            return;
        }
        if (redisLost_) logLine(0, "cluster: Redis pairs players again");
        // One success is taken as the return of Redis; this also keeps the message to one line per
        // outage.
        redisLost_ = false;
        auto w = waiting_.find(id);
        if (w != waiting_.end()) w->second.queued = true;
        if (partner.empty()) return;  // it waits
        std::string node;
        long other = 0;
        RelaySeat seat;
        if (!decodeQueueEntry(partner, node, other, seat)) {
            logLine(0, "cluster: an unreadable entry in the queue of %s was skipped", pool.c_str());
            // The unreadable entry is left behind and the queue asked again for the same player.
            continue;
        }
        waiting_.erase(id);
        if (node == node_) {
            // Both players are on this node: neither waits any longer, and one event names the
            // two.
            waiting_.erase(other);
            event({RelayEvent::PAIRED_HERE, id, other, "", 0, {}, 0, nullptr, "", ""});
        } else {
            // Carries the partner's node and its number there, the two values that bridge() and
            // requeue() take.
            event({RelayEvent::PAIRED_AWAY, id, 0, node, other, seat, 0, nullptr, "", ""});
        }
        return;
    }
}

void ClusterRelay::received(const RelayMessage& m) {
    // A message without a kind is plain bytes for a connection; `game` then holds this node's key
    // for it.
    if (m.kind.empty()) {
        auto b = bridges_.find(m.game);
        if (b != bridges_.end()) {
            b->second.out += m.frame;
            writeBridge(b->second);
            return;
        }
        auto e = expected_.find(long(m.game));
        // Taken, but its socket has not been handed over yet: the bytes are kept until HAND_OVER
        // puts them behind the loop's own. Bytes for a connection in neither map are dropped.
        if (e != expected_.end()) e->second.in += m.frame;
        return;
    }
    long long key = 0;
    if (m.kind == "close") {
        auto b = bridges_.find(m.game);
        if (b != bridges_.end()) {
            // Bytes still to be written go out first, and writeBridge() closes the bridge once
            // they have. With nothing left it is closed here, since no write would follow.
            b->second.closeWhenWritten = b->second.peerClosed = true;
            if (b->second.out.empty()) closeBridge(m.game, false);
            return;
        }
        auto e = expected_.find(long(m.game));
        if (e != expected_.end()) e->second.closed = true;
    } else if (m.kind == "attach" && readNumber(m.frame, key)) {
        auto w = waiting_.find(long(m.game));
        if (w == waiting_.end()) {
            publish(m.origin, key, m.seat, "close", "");  // gone meanwhile
            return;
        }
        waiting_.erase(w);
        // From waiting to expected: the loop learns of it through TAKEN and answers with
        // handOver(), or with leave() if the player has gone.
        expected_[long(m.game)] = {m.origin, key, "", false};
        event({RelayEvent::TAKEN, long(m.game), 0, "", 0, {}, 0, nullptr, "", ""});
    } else if (m.kind == "requeue") {
        auto w = waiting_.find(long(m.game));
        // Only a connection still waiting in a pool is paired anew; one that left meanwhile is not
        // put back.
        if (w != waiting_.end() && !w->second.pool.empty()) pairNow(w->first, w->second.pool, w->second.entry);
    } else if (m.kind == "watch") {
        RelaySeat seat;
        // The number must fit an int (at most 2147483647) before it is cast.
        if (m.game <= 0x7fffffff && decodeWatcher(m.frame, key, seat))
            event({RelayEvent::WATCHER, 0, 0, m.origin, key, seat, int(m.game), nullptr, "", ""});
    } else if (m.kind == "resume") {
        RelaySeat seat;
        const size_t last = m.frame.rfind(' ');
        if (last != std::string::npos && decodeWatcher(m.frame.substr(0, last), key, seat))
            event({RelayEvent::RESUMER, 0, 0, m.origin, key, seat, 0, nullptr, "", m.frame.substr(last + 1)});
    } else if (m.kind == "refuse") {
        // The erase tells whether the connection was still waiting; one that has left gets no
        // event.
        if (waiting_.erase(long(m.game))) refuse(long(m.game), 0);
    }
}

std::string ClusterRelay::message(long long game, int seat, std::string kind, std::string bytes) const {
    RelayMessage m;
    m.game = game;
    m.seat = seat;
    m.origin = node_;
    m.kind = std::move(kind);
    m.frame = std::move(bytes);
    return encodeRelayMessage(m);
}

void ClusterRelay::publish(const std::string& to, long long game, int seat, std::string kind, std::string bytes) {
    published_.emplace_back(to, message(game, seat, std::move(kind), std::move(bytes)));
}

// At once, after what this pass published before it; false when no node
// `to` listens (or Redis did not take it): nobody will answer.
bool ClusterRelay::publishNow(const std::string& to, long long game, int seat, std::string kind, std::string bytes) {
    // Sent first, so that a node gets this message after those published to it earlier in the
    // pass.
    flushPublished();
    RedisReply r = link_.command({"PUBLISH", "chess:relay:" + to, message(game, seat, std::move(kind), std::move(bytes))});
    // PUBLISH answers with the number of subscribers reached; zero means nobody is listening on
    // that channel.
    return r && r->type == REDIS_REPLY_INTEGER && r->integer > 0;
}

// A "watch" or "resume" for connection `id`, which then waits for the
// answer; refused at once (for `refusedGame`) when no node got it.
void ClusterRelay::ask(long id, int refusedGame, const std::string& to, long long game, int seat, std::string kind,
                       std::string bytes) {
    if (!publishNow(to, game, seat, std::move(kind), std::move(bytes))) return refuse(id, refusedGame);
    // The answer cannot be missed by being entered only now, as this same thread reads the
    // incoming messages. The empty pool keeps the connection out of pairing, while an "attach"
    // finds it like any waiting player.
    waiting_[id] = {"", "", true};
}

void ClusterRelay::refuse(long id, int game) {
    event({RelayEvent::WATCH_REFUSED, id, 0, "", 0, {}, game, nullptr, "", ""});
}

// What this pass publishes goes in one round trip.
void ClusterRelay::flushPublished() {
    if (published_.empty()) return;
    if (published_.size() == 1) {
        link_.command({"PUBLISH", "chess:relay:" + published_[0].first, published_[0].second});
    } else {
        std::vector<std::vector<std::string>> commands;
        // A transaction runs its commands in the order given, so the bytes of one connection stay
        // in sequence.
        for (auto& p : published_) commands.push_back({"PUBLISH", "chess:relay:" + p.first, std::move(p.second)});
        link_.transaction(commands);
    }
    published_.clear();
}

void ClusterRelay::readBridge(Bridge& b) {
    char buffer[READ_SIZE];
    // At most 4 * 16 KiB = 64 KiB from one connection in a pass, so a busy one does not hold up
    // the others; the next wait reports the rest.
    for (int reads = 0; reads < 4; ++reads) {
        const ssize_t n = recv(b.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            publish(b.peer, b.remote, 0, "", std::string(buffer, size_t(n)));
            // A read that does not fill the buffer has most likely emptied the socket, which saves
            // a call that would return EAGAIN.
            if (size_t(n) < sizeof buffer) return;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // Zero is the end of the stream, and other errors are treated the same way. `b` is gone
        // after this call.
        return closeBridge(b.key, true);
    }
}

// False when the bridge was closed.
bool ClusterRelay::writeBridge(Bridge& b) {
    while (!b.out.empty()) {
        const ssize_t n = send(b.fd, b.out.data(), b.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            b.out.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket is full: the rest stays in `out`, and updateEvents() asks for EPOLLOUT.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The connection is broken and what is left cannot be delivered; emptying the buffer makes
        // the close below happen now.
        b.out.clear();
        b.closeWhenWritten = true;
        break;
    }
    // More than 524288 bytes still unsent after this attempt: they are dropped, and the connection
    // is closed below.
    if (b.out.size() > MAX_RELAYED_BYTES) {
        b.out.clear();
        b.closeWhenWritten = true;
    }
    // Noted even if the bridge closes next, as updateEvents() passes over keys it does not find.
    touched_.push_back(b.key);
    if (b.closeWhenWritten && b.out.empty()) {
        closeBridge(b.key, !b.peerClosed);
        return false;
    }
    return true;
}

// The key is taken by value because callers pass b.key, which is destroyed with the bridge. After
// this call no reference to the bridge may be used.
void ClusterRelay::closeBridge(long long key, bool tellPeer) {
    auto it = bridges_.find(key);
    if (it == bridges_.end()) return;
    Bridge& b = it->second;
    if (tellPeer) publish(b.peer, b.remote, 0, "close", "");
    shutdown(b.fd, SHUT_RDWR);
    close(b.fd);  // leaves the epoll set by itself
    // Only a bridge made from a handed-over socket has an address, so the loop is told GONE for
    // those and not for the ends made by bridge().
    if (!b.address.empty()) event({RelayEvent::GONE, 0, 0, "", 0, {}, 0, nullptr, b.address, ""});
    bridges_.erase(it);
}

void ClusterRelay::sendListing() {
    auto listing = std::make_shared<ClusterListing>();
    RedisReply all = link_.command({"HGETALL", LISTING_KEY});
    std::vector<ClusterNode> nodes;
    std::string error;
    NodeRegistry registry(link_, {node_, ""}, 0);
    // If either call fails the listing stays empty, but the event is sent all the same, so that
    // whoever asked gets an answer.
    if (all && registry.liveNodes(nodes, error)) {
        std::set<std::string> live;
        for (const ClusterNode& n : nodes) live.insert(n.name);
        for (size_t i = 0; i + 1 < all->elements; i += 2) {
            const std::string value = replyText(all->element[i + 1]);
            const size_t tab = value.find('\t');
            long long game = 0;
            if (tab == std::string::npos || !readNumber(replyText(all->element[i]), game) || game > 0x7fffffff) continue;
            const std::string node = value.substr(0, tab);
            // Lines of a node that died stay in the hash, so those whose node is not in the
            // registry are left out, as are this node's own.
            if (node == node_ || !live.count(node)) continue;
            (*listing)[int(game)] = value.substr(tab + 1);
        }
    }
    RelayEvent e;
    e.kind = RelayEvent::LISTING;
    e.listing = listing;
    event(std::move(e));
}
