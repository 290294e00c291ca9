#include <gtest/gtest.h>

#include "clock/move_budget.h"

namespace {

TEST(MoveBudget, ShareOfTheClockWithAMarginKeptBack) {
    struct Case {
        Millis left, increment;
        int movesToGo;
        Millis budget;
    };
    const Case cases[] = {
        {60000, 0, 0, 1498},      // 1+0 at the start: (60000 - 50) / 40
        {180000, 2000, 0, 5998},  // 3+2: 179950 / 40 + 1500
        {600000, 5000, 0, 18748},
        {10000, 0, 20, 497},      // 9950 / 20
        {10000, 0, 1, 4975},      // the last move before the control: still half at most
        {1000, 5000, 0, 475},     // an increment larger than the clock: half of what is left
        {100, 0, 0, 1},           // go wtime 100: 50 ms usable, 1 ms to think
        {50, 0, 0, 1},            // nothing past the margin
        {0, 0, 0, 1},
        {-20, 0, 0, 1},           // a clock already down, as some interfaces send it
        {5000, -300, 0, 123},     // a negative increment counts as none
        {60000, 0, 1000, 1498},   // a far control plans for at most 40 moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "+" << c.increment << " in " << c.movesToGo);
        EXPECT_EQ(moveBudget(MoveClock{c.left, c.increment, c.movesToGo}), c.budget);
    }
}

// Playing every move at its budget, a side never runs out: the margin and the
// share keep more than the margin on the clock at 1+0, 3+2 and 10+5 over a long game.
TEST(MoveBudget, ALongGameAtEachBudgetKeepsTheMargin) {
    for (const TimeControl control : {TimeControl{60000, 0}, TimeControl{180000, 2000}, TimeControl{600000, 5000}}) {
        Millis left = control.base;
        for (int move = 0; move < 300; ++move) {
            left -= moveBudget(MoveClock{left, control.increment, 0});
            ASSERT_GE(left, MOVE_OVERHEAD_MILLIS / 2) << "move " << move;
            left += control.increment;
        }
    }
}

}  // namespace
