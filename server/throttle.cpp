#include "server/throttle.h"

#include "server/log.h"

namespace {

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

bool FailureLimit::blocked(const std::string& address, Clock::time_point now) {
    auto it = failures_.find(address);
    if (it == failures_.end()) return false;
    std::deque<Clock::time_point>& times = it->second;
    while (!times.empty() && secondsBetween(times.front(), now) > window_) times.pop_front();
    return int(times.size()) >= limit_;
}

bool FailureLimit::fail(const std::string& address, Clock::time_point now) {
    const bool before = blocked(address, now);
    failures_[address].push_back(now);
    return !before && blocked(address, now);
}

void FailureLimit::prune(Clock::time_point now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        std::deque<Clock::time_point>& times = it->second;
        while (!times.empty() && secondsBetween(times.front(), now) > window_) times.pop_front();
        it = times.empty() ? failures_.erase(it) : std::next(it);
    }
}

void RefusalLog::refused(int game, const std::string& address, const std::string& why, const std::string& detail) {
    auto inserted = period_.insert({{address, why}, {game, 0}});
    if (!inserted.second) {
        ++inserted.first->second.unlogged;
        return;
    }
    logLine(game, "refused %s: %s (%s)", address.c_str(), why.c_str(), detail.c_str());
}

void RefusalLog::summarise() {
    for (const auto& entry : period_)
        if (entry.second.unlogged > 0)
            logLine(entry.second.game, "refused %s %d more times: %s", entry.first.first.c_str(), entry.second.unlogged,
                    entry.first.second.c_str());
    period_.clear();
}
