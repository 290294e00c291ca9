#include "server/timer_queue.h"

void TimerQueue::schedule(Key key, Millis at) {
    auto [it, added] = due_.emplace(key, at);
    if (!added) {
        if (it->second == at) return;
        it->second = at;
    }
    heap_.push({at, key});
}

void TimerQueue::scheduleBy(Key key, Millis at) {
    auto it = due_.find(key);
    if (it != due_.end() && it->second <= at) return;
    schedule(key, at);
}

void TimerQueue::skipStale() {
    while (!heap_.empty()) {
        const Entry& top = heap_.top();
        auto it = due_.find(top.key);
        if (it != due_.end() && it->second == top.at) return;
        heap_.pop();
    }
}

void TimerQueue::expire(Millis now, const std::function<void(Key)>& visit) {
    for (skipStale(); !heap_.empty() && heap_.top().at <= now; skipStale()) {
        const Key key = heap_.top().key;
        heap_.pop();
        due_.erase(key);
        visit(key);
    }
}

Millis TimerQueue::untilNext(Millis now) {
    skipStale();
    if (heap_.empty()) return -1;
    return heap_.top().at > now ? heap_.top().at - now : 0;
}
