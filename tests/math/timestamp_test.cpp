#include <gtest/gtest.h>

#include <time.h>

#include <cmath>

#include "math/timestamp.h"

namespace {

TEST(TimeStamps, DifferenceIsTruncatedToMilliseconds) {
    struct Case {
        long s0, us0, s1, us1;
        double expected;
    };
    const Case cases[] = {
        {10, 0, 12, 500000, 2.5},
        {10, 999999, 11, 0, 0.0},      // 1 microsecond: truncated to 0 ms
        {10, 900000, 11, 100999, 0.2},  // borrow, then 200.999 ms -> 200 ms
        {5, 1500, 5, 2499, 0.0},
        {5, 0, 5, 2999, 0.002},
        {7, 0, 5, 0, -2.0},
    };
    for (const Case& c : cases) {
        timeval a{c.s0, c.us0}, b{c.s1, c.us1};
        EXPECT_DOUBLE_EQ(secondsBetween(a, b), c.expected) << c.s0 << "." << c.us0 << " -> " << c.s1 << "." << c.us1;
    }
}

TEST(TimeStamps, NowAdvances) {
    const timeval start = getTimeStamp();
    const double now = nowSeconds();
    EXPECT_GE(now, double(start.tv_sec));
    EXPECT_GE(secondsSince(start), 0.0);
    EXPECT_LT(secondsSince(start), 5.0);
}

// Spans are measured on the monotonic clock, which setting the wall clock
// does not move; on any machine that has been up a while the two differ by
// far more than the tolerance.
TEST(TimeStamps, CountOnTheMonotonicClock) {
    timespec mono{};
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &mono), 0);
    const double expected = double(mono.tv_sec) + double(mono.tv_nsec) * 1e-9;
    EXPECT_NEAR(nowSeconds(), expected, 0.5);
    const timeval stamp = getTimeStamp();
    EXPECT_NEAR(double(stamp.tv_sec) + double(stamp.tv_usec) * 1e-6, expected, 0.5);
}

}  // namespace
