/*
 * Passes what the event loop reports about its games to the Redis store, and brings back
 * taken-over games and notes of moves dealt with. The loop's calls become events in one queue;
 * run() takes them in batches, stores them in order, then retries waiting look-ups, sweeps for
 * orphans and beats. A game is written only while stored_ maps its server number to a store
 * number, so opening or adopting it must be queued before its moves. A failed Redis call clears
 * redisUp_ through lost(), and a heartbeat that succeeds sets it again. start() must have returned
 * true before queued events are worked on.
 */
#include "server/cluster_member.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "cluster/game_store.h"
#include "server/cluster_takeover.h"
#include "server/log.h"
#include "server/tokens.h"

namespace {

// A finished game stays readable in the store this long (a late resume is told it ended).
constexpr int FINISHED_KEEP_SECONDS = 3600;
// Events waiting for a Redis that hangs rather than refuses: past this many
// the newest are dropped (a few minutes of moves of thousands of games).
constexpr size_t MAX_QUEUED_EVENTS = 200000;

// The system clock, not the steady one: the stamp goes into the store as a time since the epoch,
// and steady clocks of two machines have no common start.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string defaultNodeName(int port) {
    char host[256] = "node";
    gethostname(host, sizeof host - 1);
    // POSIX leaves open whether a host name cut to the buffer's size is terminated.
    host[sizeof host - 1] = '\0';
    std::string name;
    // Each character is tested as a name of its own, and one that fails becomes '-'. The host part
    // stops at 40 characters, so with "-" and a five-digit port the result has at most 46.
    for (const char* c = host; *c && name.size() < 40; ++c) name += validNodeName(std::string(1, *c)) ? *c : '-';
    return (name.empty() ? "node" : name) + "-" + std::to_string(port);
}

// The members are built in the order the class declares them: name_ first, since registry_ takes
// it after the parameter was moved from, and link_ before the store and the registry that use it.
ClusterMember::ClusterMember(const RedisAddress& redis, std::string name, std::string address)
    : name_(std::move(name)),
      link_(redis),
      store_(std::make_unique<GameStore>(link_)),
      registry_(link_, {name_, std::move(address)}, NODE_TTL_MS) {}

ClusterMember::~ClusterMember() {
    // Stopping the queue lets run() store its last batch and return. The join must come before the
    // registry's leave, because the thread uses the same link.
    events_.stop();
    if (thread_.joinable()) thread_.join();
    std::string error;
    registry_.leave(error);  // at once rather than after the time to live
}

bool ClusterMember::start(std::string& error) {
    // This heartbeat runs on the caller's thread, which may use the link only because the node's
    // thread does not exist yet. When it fails no thread is started, and the destructor has
    // nothing to join.
    if (!registry_.heartbeat(error)) return false;
    redisUp_.store(true);
    logLine(0, "node %s joined the cluster at %s", name_.c_str(), link_.where().c_str());
    // Set before the thread starts, as run() reads it for its first wait.
    nextSweep_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ORPHAN_SWEEP_MS);
    thread_ = std::thread([this] { run(); });
    return true;
}

void ClusterMember::queue(Event event) {
    // A full queue is logged once per stretch: the first push that succeeds afterwards arms the
    // message again.
    if (!events_.push(std::move(event), MAX_QUEUED_EVENTS)) {
        if (!overflowLogged_) logLine(0, "cluster: Redis does not keep up: game events are dropped");
        overflowLogged_ = true;
        return;
    }
    overflowLogged_ = false;
}

void ClusterMember::gameOpened(int game, const ClusterGameStart& start) {
    Event e;
    e.kind = Event::OPENED;
    e.game = game;
    e.start = start;
    e.at = nowMs();
    queue(std::move(e));
}

void ClusterMember::moveApplied(int game, int ply, const Move& move, Millis whiteLeft, Millis blackLeft) {
    Event e;
    e.kind = Event::MOVED;
    e.game = game;
    e.ply = ply;
    e.move = move;
    e.whiteLeft = whiteLeft;
    e.blackLeft = blackLeft;
    // Stamped here and not when the thread gets to it, so a backlog does not shift the time stored
    // with the move.
    e.at = nowMs();
    queue(std::move(e));
}

void ClusterMember::gameEnded(int game, const std::string& result) {
    Event e;
    e.kind = Event::ENDED;
    e.game = game;
    e.result = result;
    queue(std::move(e));
}

void ClusterMember::lookUp(long connection, const std::string& token) {
    Event e;
    e.kind = Event::LOOKUP;
    e.connection = connection;
    e.token = token;
    queue(std::move(e));
}

// The number travels through the same queue as the moves, so it is in stored_ before a move queued
// after it is handled. A move queued earlier would find no number and be skipped.
void ClusterMember::adopted(int game, long long storeNumber) {
    Event e;
    e.kind = Event::ADOPTED;
    e.game = game;
    e.storeNumber = storeNumber;
    queue(std::move(e));
}

void ClusterMember::tokenRenewed(int game, bool white, const std::string& token, uint32_t features) {
    Event e;
    e.kind = Event::TOKEN;
    e.game = game;
    e.white = white;
    e.token = token;
    e.features = features;
    queue(std::move(e));
}

// Both share readyFd(): each clears it, and sets it again while the other
// still holds something, whichever the loop calls first.
std::vector<ClusterTakeOver> ClusterMember::takeOvers() {
    // Cleared before the queues are read: a push that comes after the take wakes the loop again,
    // while a later clear could wipe out that wake.
    loopWake_.clear();
    std::vector<ClusterTakeOver> out = takeOvers_.take();
    if (!storedMoves_.empty()) loopWake_.wake();
    return out;
}

std::vector<std::pair<int, int>> ClusterMember::storedMoves() {
    loopWake_.clear();
    std::vector<std::pair<int, int>> out = storedMoves_.take();
    if (!takeOvers_.empty()) loopWake_.wake();
    return out;
}

void ClusterMember::handOver(ClusterTakeOver takeOver) { takeOvers_.push(std::move(takeOver)); }

// A returning player's token: the game it leads to is taken over when its
// node has died; the answer goes back to the loop whatever it is.
bool ClusterMember::lookUpToken(const Event& e, bool lastTry, std::string& referee) {
    ClusterTakeOver answer;
    answer.connection = e.connection;
    answer.token = e.token;
    std::string error;
    long long number = 0;
    // While Redis is known to be away the player is answered at once, without waiting for another
    // failed round trip.
    if (!redisUp_.load()) {
        answer.refusal = "the cluster's Redis is away";
    } else if (!store_->gameOfToken(tokenHex(e.token), number, error)) {
        lost(error);
        answer.refusal = "the cluster's Redis is away";
    } else if (number == 0) {
        answer.refusal = "not a token of the cluster";
        answer.unknown = true;
    } else if (claimed_.count(number) == 0) {
        TakeOverResult result = TakeOverResult::GONE;
        if (!takeOverGame(*store_, name_, number, answer.game, result, error)) {
            lost(error);
            answer.refusal = "the cluster's Redis is away";
        } else if (result == TakeOverResult::TAKEN) {
            answer.claimed = true;
            claimed_.insert(number);
            orphanSince_.erase(number);
        } else if (result == TakeOverResult::ELSEWHERE && !lastTry) {
            // The name lets retryLookUps() watch the registry for this node instead of asking the
            // store about the token every round.
            referee = answer.game.referee;
            return false;
        } else {
            // The call itself succeeded here, so the text is the reason the game was not taken,
            // not a lost link.
            answer.refusal = error;
            answer.unknown = result == TakeOverResult::GONE;
        }
    }
    // A game already in claimed_, through the other player's look-up or the sweep, reaches this
    // line untouched: the answer has neither claimed nor unknown set and no refusal text.
    handOver(std::move(answer));
    return true;
}

// One look at the registry per round: only the tokens whose node has left
// it since are looked up again (thousands of players may wait for one node).
void ClusterMember::retryLookUps() {
    const auto now = std::chrono::steady_clock::now();
    // With nobody waiting nextRetry_ is the largest time point, so this returns at once.
    if (now < nextRetry_) return;
    std::vector<ClusterNode> nodes;
    std::string error;
    // After a failure redisUp_ is false, and each token looked up below is refused without a
    // further call.
    if (!registry_.liveNodes(nodes, error)) lost(error);
    std::unordered_set<std::string> alive;
    for (const ClusterNode& n : nodes) alive.insert(n.name);
    std::deque<WaitingLookUp> waiting;
    waiting.swap(waitingLookUps_);
    for (WaitingLookUp& w : waiting) {
        const bool lastTry = now >= w.giveUp;
        // A token whose node is alive is not looked up and keeps its place in the order. On the
        // last try the look-up is made regardless and cannot return false, so no wait goes past
        // the first round after giveUp: 4000 ms of patience at 250 ms a round is about 16 rounds.
        if ((lastTry || !alive.count(w.referee)) && lookUpToken(w.event, lastTry, w.referee)) continue;
        waitingLookUps_.push_back(std::move(w));
    }
    nextRetry_ = waitingLookUps_.empty() ? std::chrono::steady_clock::time_point::max()
                                         : now + std::chrono::milliseconds(LOOKUP_RETRY_MS);
}

// The games whose referee left the registry: each is taken once it has
// been seen so for ORPHAN_GRACE_MS, its players counted away since then.
void ClusterMember::sweepOrphans() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<long long> numbers;
    std::string error;
    if (!store_->orphans(numbers, error)) return lost(error);
    // Built afresh each sweep: a game that has a referee again is not in the list, loses its first
    // sighting, and would start a new grace period if orphaned later.
    std::unordered_map<long long, std::chrono::steady_clock::time_point> seen;
    for (long long number : numbers) {
        if (claimed_.count(number)) continue;
        auto it = orphanSince_.find(number);
        const auto since = it == orphanSince_.end() ? now : it->second;
        // With sweeps about a second apart, a game first seen at 0 s is kept at 1, 2, 3 and 4 s
        // and taken at 5 s, with awayMs near 5000.
        if (now - since < std::chrono::milliseconds(ORPHAN_GRACE_MS)) {
            seen[number] = since;
            continue;
        }
        ClusterTakeOver orphan;
        TakeOverResult result = TakeOverResult::GONE;
        // Returning here skips the swap at the end, so the first sightings noted so far survive
        // the failure.
        if (!takeOverGame(*store_, name_, number, orphan.game, result, error)) return lost(error);
        if (result != TakeOverResult::TAKEN) continue;
        orphan.claimed = true;
        orphan.game.awayMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
        claimed_.insert(number);
        handOver(std::move(orphan));
    }
    orphanSince_.swap(seen);
}

// The events in the order they happened, and a heartbeat every second.
void ClusterMember::run() {
    auto nextBeat = std::chrono::steady_clock::now() + std::chrono::milliseconds(HEARTBEAT_MS);
    for (;;) {
        const auto until = std::min({nextBeat, nextSweep_, nextRetry_});
        // Rounded up, so that the last 0.4 ms before a deadline is a wait of 1 ms and not of 0.
        // The next heartbeat is among the three times, which keeps the wait finite when no look-up
        // is due.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        threadWake_.wait(int(std::max<long long>(0, left.count())));
        threadWake_.clear();
        bool stopping = false;
        const std::vector<Event> batch = events_.take(&stopping);
        std::vector<std::pair<int, int>> moves;
        // The pointers lead into `batch`, which is const and outlives them within the pass.
        std::vector<const Event*> appends;  // consecutive moves, stored in one round trip
        for (const Event& e : batch) {
            if (e.kind == Event::MOVED) {
                appends.push_back(&e);
                moves.emplace_back(e.game, e.ply);
                continue;
            }
            // The moves gathered so far go first. If the end of a game were stored before them,
            // its number would be gone from stored_ and its last moves would be skipped.
            storeMoves(appends);
            store(e);
        }
        storeMoves(appends);
        // Reported after the whole batch, so the loop hears of a move only once its append has
        // been tried or ruled out.
        storedMoves_.pushAll(moves);
        if (stopping) return;
        retryLookUps();
        if (redisUp_.load() && std::chrono::steady_clock::now() >= nextSweep_) {
            sweepOrphans();
            nextSweep_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ORPHAN_SWEEP_MS);
        }
        if (std::chrono::steady_clock::now() < nextBeat) continue;
        nextBeat = std::chrono::steady_clock::now() + std::chrono::milliseconds(HEARTBEAT_MS);
        std::string error;
        const bool ok = registry_.heartbeat(error);
        // The exchange yields the state before this beat, so only a change is logged; a loss
        // already logged by lost() is not logged again.
        const bool was = redisUp_.exchange(ok);
        if (ok && !was) {
            logLine(0, "cluster: Redis is back: new games are taken again");
            endStale();
        }
        if (!ok && was) logLine(0, "cluster: lost Redis (%s): no new games until it is back", error.c_str());
    }
}

void ClusterMember::endStale() {
    std::string error;
    for (long long number : stale_) {
        claimed_.erase(number);
        // A failure keeps the whole list for the next return of Redis, so games finished before it
        // in this loop are then finished a second time.
        if (!store_->finish(number, "*", FINISHED_KEEP_SECONDS, error)) return lost(error);
    }
    stale_.clear();
}

void ClusterMember::lost(const std::string& error) {
    // Only the call that turns the flag from true to false logs, which gives one line per outage
    // however many calls fail.
    if (redisUp_.exchange(false)) logLine(0, "cluster: lost Redis (%s): no new games until it is back", error.c_str());
}

void ClusterMember::store(const Event& e) {
    std::string error;
    if (e.kind == Event::LOOKUP) {
        std::string referee;
        if (lookUpToken(e, false, referee)) return;
        const auto now = std::chrono::steady_clock::now();
        waitingLookUps_.push_back({e, now + std::chrono::milliseconds(LOOKUP_PATIENCE_MS), referee});
        nextRetry_ = std::min(nextRetry_, now + std::chrono::milliseconds(LOOKUP_RETRY_MS));
        return;
    }
    if (e.kind == Event::ADOPTED) {
        stored_[e.game] = e.storeNumber;
        return;
    }
    if (e.kind == Event::OPENED) {
        stored_.erase(e.game);  // a rematch is a new game in the store
        // A game opened while Redis is away gets no number, so its later events are passed over
        // even once Redis is back.
        if (!redisUp_.load()) return;
        StoredGame g;
        g.rules = e.start.rules;
        g.timeControl = e.start.timeControl;
        g.white = e.start.white;
        g.black = e.start.black;
        g.whiteToken = e.start.whiteToken;
        g.blackToken = e.start.blackToken;
        g.whiteFeatures = e.start.whiteFeatures;
        g.blackFeatures = e.start.blackFeatures;
        g.referee = name_;
        g.started = e.at;
        if (store_->create(g, error))
            stored_[e.game] = g.number;
        else
            lost(error);
        return;
    }
    auto it = stored_.find(e.game);
    // No number means the game was never stored or has been given up.
    if (it == stored_.end()) return;
    if (!redisUp_.load()) {
        stale_.push_back(it->second);
        stored_.erase(it);  // it misses this event: no longer stored
        return;
    }
    if (e.kind == Event::TOKEN) {
        if (!store_->replaceToken(it->second, e.white, e.token, e.features, error)) {
            lost(error);
            stored_.erase(it);
        }
        return;
    }
    if (e.kind == Event::ENDED) {
        // Copied out, because erasing the element ends the iterator's use.
        const long long number = it->second;
        stored_.erase(it);
        claimed_.erase(number);
        if (!store_->finish(number, e.result, FINISHED_KEEP_SECONDS, error)) lost(error);
        return;
    }
    // `ply` counts the moves before this one, so 12 goes with the thirteenth move.
    if (store_->appendMove(it->second, e.ply, {e.move, e.whiteLeft, e.blackLeft, e.at}, error, name_)) return;
    notStored(e.game, error);
}

// Either Redis is away, or only this game is behind (moves made while Redis
// was away, or another node took it): either way the game is no longer stored.
void ClusterMember::notStored(int game, const std::string& error) {
    auto it = stored_.find(game);
    // Two moves of one game in a failed transaction come here twice; the second finds the game
    // already given up.
    if (it == stored_.end()) return;
    // The cause is told apart by its wording, so these phrases must stay the same as in the
    // store's errors. In both cases Redis did answer, so the entry is left as it is and not put on
    // stale_.
    if (error.find("another number of moves") != std::string::npos || error.find("another referee") != std::string::npos) {
        logLine(game, "cluster: no longer stored (%s)", error.c_str());
    } else {
        lost(error);
        stale_.push_back(it->second);
    }
    stored_.erase(it);
}

// The moves of a pass in one transaction: a busy loop sends many at once,
// and one round trip each would keep their announcements waiting in turn.
void ClusterMember::storeMoves(std::vector<const Event*>& moves) {
    if (moves.size() == 1) store(*moves[0]);
    if (moves.size() <= 1) {
        moves.clear();
        return;
    }
    std::vector<GameStore::Append> appends;
    std::vector<int> games;
    for (const Event* e : moves) {
        auto it = stored_.find(e->game);
        if (it == stored_.end()) continue;
        if (!redisUp_.load()) {
            // The number is erased along with this, so further moves of the game in the batch do
            // not add it to stale_ again.
            stale_.push_back(it->second);
            stored_.erase(it);
            continue;
        }
        appends.push_back({it->second, e->ply, {e->move, e->whiteLeft, e->blackLeft, e->at}});
        // Kept in step with `appends`: errors[i] below is about games[i].
        games.push_back(e->game);
    }
    moves.clear();
    if (appends.empty()) return;
    std::vector<std::string> errors;
    std::string error;
    // False means the transaction as a whole failed, and every game in it is given up. Otherwise
    // each append has its own text, empty when it was stored.
    if (!store_->appendMoves(appends, name_, errors, error)) {
        for (int game : games) notStored(game, error);
        return;
    }
    for (size_t i = 0; i < games.size(); ++i)
        if (!errors[i].empty()) notStored(games[i], errors[i]);
}
