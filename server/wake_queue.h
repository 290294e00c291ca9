#pragma once
// What one thread hands another without waiting for it: items in order, and
// an eventfd that is readable while some may wait, so that the taker sleeps
// in epoll or poll on it along with its other descriptors. The cluster's
// threads (server/cluster_member.h, server/cluster_relay.h) take the event
// loop's commands this way, and the loop takes what they found.
//
// The taker clears the descriptor before it takes: an item pushed after the
// clear sets it again, so none is left waiting unseen. Several queues may
// share one descriptor; their taker clears it once, then takes from each.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class WakeFd {
public:
    WakeFd();  // fd() is -1 when the system gives no eventfd: wake and wait then do nothing
    ~WakeFd();
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    int fd() const { return fd_; }
    // Readable from now until clear().
    void wake();
    void clear();
    // Until readable, or `ms` have passed.
    void wait(int ms) const;

private:
    int fd_;
};

template <class T>
class WakeQueue {
public:
    explicit WakeQueue(WakeFd& wake) : wake_(wake) {}
    WakeQueue(const WakeQueue&) = delete;
    WakeQueue& operator=(const WakeQueue&) = delete;

    // False, the item dropped, when `limit` items wait already.
    bool push(T item, size_t limit = SIZE_MAX) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (items_.size() >= limit) return false;
            items_.push_back(std::move(item));
        }
        wake_.wake();
        return true;
    }
    // Several at once, woken once.
    void pushAll(const std::vector<T>& items) {
        if (items.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.insert(items_.end(), items.begin(), items.end());
        }
        wake_.wake();
    }
    // No more items will come: the taker learns it from take().
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        wake_.wake();
    }
    // What waits, in order; `stopped` (when given) tells whether stop() came before.
    std::vector<T> take(bool* stopped = nullptr) {
        std::vector<T> out;
        std::lock_guard<std::mutex> lock(mutex_);
        out.swap(items_);
        if (stopped) *stopped = stopped_;
        return out;
    }
    bool empty() {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.empty();
    }

private:
    WakeFd& wake_;
    std::mutex mutex_;
    std::vector<T> items_;  // guarded by mutex_
    bool stopped_ = false;  // guarded by mutex_
};
