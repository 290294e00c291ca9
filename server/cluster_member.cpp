#include "server/cluster_member.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

#include "cluster/game_store.h"
#include "server/log.h"

namespace {

// A finished game stays readable in the store this long (a late resume is told it ended).
constexpr int FINISHED_KEEP_SECONDS = 3600;
// Events waiting for a Redis that hangs rather than refuses: past this many
// the newest are dropped (a few minutes of moves of thousands of games).
constexpr size_t MAX_QUEUED_EVENTS = 200000;

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string defaultNodeName(int port) {
    char host[256] = "node";
    gethostname(host, sizeof host - 1);
    host[sizeof host - 1] = '\0';
    std::string name;
    for (const char* c = host; *c && name.size() < 40; ++c) name += validNodeName(std::string(1, *c)) ? *c : '-';
    return (name.empty() ? "node" : name) + "-" + std::to_string(port);
}

ClusterMember::ClusterMember(const RedisAddress& redis, std::string name, std::string address)
    : name_(std::move(name)),
      link_(redis),
      store_(std::make_unique<GameStore>(link_)),
      registry_(link_, {name_, std::move(address)}, NODE_TTL_MS) {}

ClusterMember::~ClusterMember() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    std::string error;
    registry_.leave(error);  // at once rather than after the time to live
}

bool ClusterMember::start(std::string& error) {
    if (!registry_.heartbeat(error)) return false;
    redisUp_.store(true);
    logLine(0, "node %s joined the cluster at %s", name_.c_str(), link_.where().c_str());
    thread_ = std::thread([this] { run(); });
    return true;
}

void ClusterMember::queue(Event event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_.size() >= MAX_QUEUED_EVENTS) {
            if (!overflowLogged_) logLine(0, "cluster: Redis does not keep up: game events are dropped");
            overflowLogged_ = true;
            return;
        }
        overflowLogged_ = false;
        events_.push_back(std::move(event));
    }
    wake_.notify_one();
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

// The events in the order they happened, and a heartbeat every second.
void ClusterMember::run() {
    auto nextBeat = std::chrono::steady_clock::now() + std::chrono::milliseconds(HEARTBEAT_MS);
    for (;;) {
        std::deque<Event> batch;
        bool stopping;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_until(lock, nextBeat, [this] { return stopping_ || !events_.empty(); });
            batch.swap(events_);
            stopping = stopping_;
        }
        for (const Event& e : batch) store(e);
        if (stopping) return;
        if (std::chrono::steady_clock::now() < nextBeat) continue;
        nextBeat = std::chrono::steady_clock::now() + std::chrono::milliseconds(HEARTBEAT_MS);
        std::string error;
        const bool ok = registry_.heartbeat(error);
        const bool was = redisUp_.exchange(ok);
        if (ok && !was) logLine(0, "cluster: Redis is back; new games are stored again");
        if (!ok && was) logLine(0, "cluster: lost Redis (%s): games are not stored until it is back", error.c_str());
    }
}

void ClusterMember::lost(const std::string& error) {
    if (redisUp_.exchange(false))
        logLine(0, "cluster: lost Redis (%s): games are not stored until it is back", error.c_str());
}

void ClusterMember::store(const Event& e) {
    std::string error;
    if (e.kind == Event::OPENED) {
        stored_.erase(e.game);  // a rematch is a new game in the store
        if (!redisUp_.load()) return;
        StoredGame g;
        g.rules = e.start.rules;
        g.timeControl = e.start.timeControl;
        g.white = e.start.white;
        g.black = e.start.black;
        g.whiteToken = e.start.whiteToken;
        g.blackToken = e.start.blackToken;
        g.referee = name_;
        g.started = e.at;
        if (store_->create(g, error))
            stored_[e.game] = g.number;
        else
            lost(error);
        return;
    }
    auto it = stored_.find(e.game);
    if (it == stored_.end()) return;
    if (!redisUp_.load()) {
        stored_.erase(it);  // it misses this event: no longer stored
        return;
    }
    if (e.kind == Event::ENDED) {
        const long long number = it->second;
        stored_.erase(it);
        if (!store_->finish(number, e.result, FINISHED_KEEP_SECONDS, error)) lost(error);
        return;
    }
    if (store_->appendMove(it->second, e.ply, {e.move, e.whiteLeft, e.blackLeft, e.at}, error)) return;
    // Either Redis is away, or only this game is behind (moves made while
    // Redis was away): either way the game is no longer stored.
    if (error.find("another number of moves") != std::string::npos)
        logLine(e.game, "cluster: no longer stored (%s)", error.c_str());
    else
        lost(error);
    stored_.erase(it);
}
