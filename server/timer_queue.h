#pragma once
// Deadlines of the public server's loop, kept in a heap so that a pass visits
// only what is due, however many connections and games wait. Each key has at
// most one deadline: scheduling it again replaces the earlier one, whose
// entry stays in the heap and is skipped when it comes up (cheaper than
// finding it). Times are milliseconds on whatever clock the owner uses.
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "clock/time_source.h"

class TimerQueue {
public:
    // What a deadline is for: a kind and the id of a connection or a game.
    struct Key {
        int kind;
        long id;
        bool operator==(const Key& o) const { return kind == o.kind && id == o.id; }
    };

    // Sets the key's deadline, replacing any earlier one.
    void schedule(Key key, Millis at);
    // Sets the key's deadline unless it already has one at or before `at`.
    void scheduleBy(Key key, Millis at);
    void cancel(Key key) { due_.erase(key); }
    // Takes the deadlines at or before `now` off the queue and hands each to
    // `visit`, earliest first. `visit` may schedule again, also the same key.
    void expire(Millis now, const std::function<void(Key)>& visit);
    // Milliseconds from `now` to the earliest deadline (0 when past), or -1 when none.
    Millis untilNext(Millis now);
    size_t size() const { return due_.size(); }

private:
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<long>()(k.id * 8 + k.kind); }
    };
    struct Entry {
        Millis at;
        Key key;
        bool operator>(const Entry& o) const { return at > o.at; }
    };
    // Drops entries at the top that a later schedule or a cancel replaced.
    void skipStale();

    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
    std::unordered_map<Key, Millis, KeyHash> due_;  // the live deadline of each key
};
