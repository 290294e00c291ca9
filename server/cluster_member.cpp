#include "server/cluster_member.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

#include "cluster/game_store.h"
#include "server/log.h"

namespace {

// The longest the event loop waits for Redis in one call: a Redis that stops
// answering costs at most this before the node takes it as away.
constexpr int LOOP_TIMEOUT_MS = 250;

// A finished game stays readable in the store this long (a late resume is told it ended).
constexpr int FINISHED_KEEP_SECONDS = 3600;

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
      loopLink_(redis, LOOP_TIMEOUT_MS),
      store_(std::make_unique<GameStore>(loopLink_)),
      beatLink_(redis),
      registry_(beatLink_, {name_, std::move(address)}, NODE_TTL_MS) {}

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
    logLine(0, "node %s joined the cluster at %s", name_.c_str(), beatLink_.where().c_str());
    thread_ = std::thread([this] { beat(); });
    return true;
}

void ClusterMember::beat() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(HEARTBEAT_MS), [this] { return stopping_; })) {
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

void ClusterMember::gameOpened(int game, const ClusterGameStart& start) {
    stored_.erase(game);  // a rematch is a new game in the store
    if (!redisUp_.load()) return;
    StoredGame g;
    g.rules = start.rules;
    g.timeControl = start.timeControl;
    g.white = start.white;
    g.black = start.black;
    g.whiteToken = start.whiteToken;
    g.blackToken = start.blackToken;
    g.referee = name_;
    g.started = nowMs();
    std::string error;
    if (store_->create(g, error))
        stored_[game] = g.number;
    else
        lost(error);
}

void ClusterMember::moveApplied(int game, int ply, const Move& move, Millis whiteLeft, Millis blackLeft) {
    auto it = stored_.find(game);
    if (it == stored_.end() || !redisUp_.load()) return;
    std::string error;
    if (store_->appendMove(it->second, ply, {move, whiteLeft, blackLeft, nowMs()}, error)) return;
    // Either Redis is away, or only this game is behind (moves made while
    // Redis was away): either way the game is no longer stored.
    if (error.find("another number of moves") != std::string::npos)
        logLine(game, "cluster: no longer stored (%s)", error.c_str());
    else
        lost(error);
    stored_.erase(it);
}

void ClusterMember::gameEnded(int game, const std::string& result) {
    auto it = stored_.find(game);
    if (it == stored_.end()) return;
    const long long number = it->second;
    stored_.erase(it);
    std::string error;
    if (redisUp_.load() && !store_->finish(number, result, FINISHED_KEEP_SECONDS, error)) lost(error);
}
