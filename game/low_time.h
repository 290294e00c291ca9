#pragma once
// The clock's low-time warning: under LOW_TIME_SECONDS a running game clock
// turns red (game/hud.h), and the warning sound plays once in each such
// turn, not on every tick of it.

constexpr double LOW_TIME_SECONDS = 10;

struct LowTimeCue {
    int warnedTurn = -1;  // the turn (its count of turn changes) already warned
    // Whether the warning is due now: the clock is low in a turn not yet warned.
    bool due(bool low, int turn);
};

// Each tick: plays the warning when client 0's game clock is low in a turn
// not yet warned; never in a replay.
void lowTimeTick();
