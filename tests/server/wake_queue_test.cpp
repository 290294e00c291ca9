// Items handed between threads with an eventfd: readable while items may
// wait, in order, a full queue refuses, stop() is seen, and no item is left
// waiting with the descriptor cleared.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server/wake_queue.h"

namespace {

bool readable(const WakeFd& w, int ms = 0) {
    pollfd p{w.fd(), POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

TEST(WakeQueue, WakesOnPushAndGivesItemsInOrderUpToItsLimit) {
    WakeFd wake;
    ASSERT_GE(wake.fd(), 0);
    WakeQueue<std::string> a(wake), b(wake);  // two queues, one descriptor
    EXPECT_FALSE(readable(wake));
    EXPECT_TRUE(a.push("one", 2));
    EXPECT_TRUE(readable(wake));
    EXPECT_TRUE(a.push("two", 2));
    EXPECT_FALSE(a.push("three", 2)) << "full: dropped";
    wake.clear();
    EXPECT_FALSE(readable(wake));
    b.pushAll({"x", "y"});
    EXPECT_TRUE(readable(wake));
    wake.clear();
    bool stopped = true;
    EXPECT_EQ(a.take(&stopped), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(b.take(), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.take().empty());

    a.stop();
    EXPECT_TRUE(readable(wake)) << "a stop wakes the taker";
    a.take(&stopped);
    EXPECT_TRUE(stopped);
}

// Each item is pushed right after the taker has the one before, while it
// clears and sleeps: a push that woke before its item was in, or a clear
// that ate a later wake-up, leaves the taker asleep with an item waiting.
TEST(WakeQueue, ATakerThatClearsFirstMissesNoWakeUp) {
    constexpr int ITEMS = 2000;
    WakeFd wake;
    WakeQueue<int> q(wake);
    std::atomic<int> received{0};
    std::thread pusher([&] {
        for (int i = 0; i < ITEMS; ++i) {
            while (received.load() < i) std::this_thread::yield();
            q.push(i);
        }
    });
    std::vector<int> got;
    bool stalled = false;
    while (int(got.size()) < ITEMS && !stalled) {
        stalled = !readable(wake, 5000);
        wake.clear();
        for (int i : q.take()) got.push_back(i);
        received.store(int(got.size()));
    }
    if (stalled) received.store(ITEMS);  // let the pusher end
    pusher.join();
    EXPECT_FALSE(stalled) << "asleep with an item waiting, after " << got.size() << " items";
    ASSERT_EQ(got.size(), size_t(ITEMS));
    for (int i = 0; i < ITEMS; ++i) ASSERT_EQ(got[i], i);
}

}  // namespace
