// The loop's deadlines: earliest first, one per key (a new one replaces the
// old), cancelled ones never come up.
#include <gtest/gtest.h>

#include <vector>

#include "server/timer_queue.h"

namespace {

std::vector<long> expired(TimerQueue& q, Millis now) {
    std::vector<long> ids;
    q.expire(now, [&](TimerQueue::Key k) { ids.push_back(k.id); });
    return ids;
}

TEST(TimerQueue, ExpiresDueDeadlinesEarliestFirstOncePerKey) {
    TimerQueue q;
    q.schedule({0, 1}, 30);
    q.schedule({0, 2}, 10);
    q.schedule({1, 2}, 20);  // another kind for the same id is another deadline
    q.schedule({0, 3}, 50);
    q.schedule({0, 1}, 40);   // replaces 30
    q.scheduleBy({0, 3}, 60); // keeps 50, the earlier
    q.scheduleBy({0, 2}, 5);  // moves 10 to 5
    q.schedule({0, 4}, 15);
    q.cancel({0, 4});
    EXPECT_EQ(q.untilNext(0), 5);
    EXPECT_EQ(expired(q, 20), (std::vector<long>{2, 2}));
    EXPECT_EQ(q.untilNext(20), 20);
    EXPECT_EQ(expired(q, 39), std::vector<long>{});
    EXPECT_EQ(expired(q, 100), (std::vector<long>{1, 3}));
    EXPECT_EQ(q.untilNext(100), -1);
    EXPECT_EQ(q.size(), 0u);
}

TEST(TimerQueue, AVisitMayScheduleItsKeyAgain) {
    TimerQueue q;
    q.schedule({0, 7}, 10);
    int visits = 0;
    q.expire(10, [&](TimerQueue::Key k) {
        ++visits;
        q.schedule(k, 25);
    });
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(q.untilNext(10), 15);
}

}  // namespace
