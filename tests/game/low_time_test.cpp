// The low-time warning sounds once in each turn whose clock is low.
#include <gtest/gtest.h>

#include "game/low_time.h"

namespace {

TEST(LowTimeCue, OncePerLowTurn) {
    struct Tick {
        bool low;
        int turn;
        bool warns;
    } ticks[] = {
        {false, 0, false},  // plenty of time
        {true, 0, true},    // passes 10 s
        {true, 0, false},   // still low, same turn: no repeat
        {false, 1, false},  // the other side's clock, not low
        {true, 2, true},    // low again in a later turn
        {true, 2, false},
        {true, 3, true},    // the next turn starts low: warned at once
    };
    LowTimeCue cue;
    for (const Tick& t : ticks) EXPECT_EQ(cue.due(t.low, t.turn), t.warns) << "turn " << t.turn;
}

}  // namespace
