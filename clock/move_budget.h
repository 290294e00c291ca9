#pragma once
// How long one move may think when a game clock runs: the same rule for the
// engine program (go wtime/btime/winc/binc/movestogo) and for the window's
// levels in a timed game. A share of the time left, most of the increment,
// never more than half of what is left, and always a margin kept back for
// what the clock counts besides thinking (starting the search, the move's
// way to the server, a busy machine), so that a move is never lost on time.
#include "clock/time_control.h"

// Kept back from the clock on every move.
constexpr Millis MOVE_OVERHEAD_MILLIS = 50;
// Moves the time left is shared among when the number to the next control is not known.
constexpr int MOVES_TO_PLAN_FOR = 40;

struct MoveClock {
    Millis left = 0;       // on the mover's clock
    Millis increment = 0;  // added after the move
    int movesToGo = 0;     // moves to the next time control; 0 when there is none
};

// The thinking time of the move, at least 1 ms.
Millis moveBudget(const MoveClock& clock);
