#include <gtest/gtest.h>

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

}  // namespace
