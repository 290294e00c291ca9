/*
 * Runs nlpo2 over a table: a power of two moves up, 64 to 128, and 0x80000000 overflows to 0.
 */
#include <gtest/gtest.h>

#include "render/glhelpers.h"

namespace {

TEST(Nlpo2, SmallestPowerOfTwoStrictlyAbove) {
    struct Case { unsigned n, pow2; };
    for (Case c : {Case{0, 1}, {1, 2}, {2, 4}, {3, 4}, {64, 128}, {100, 128}, {127, 128}, {128, 256},
                   {0x7fffffffu, 0x80000000u}, {0x80000000u, 0}, {0xffffffffu, 0}}) {
        EXPECT_EQ(nlpo2(c.n), c.pow2) << c.n;
    }
}

}  // namespace
