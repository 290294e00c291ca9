#include "clock/move_budget.h"

#include <algorithm>

namespace {

// The share of the increment spent on the move it comes with, in percent:
// the rest builds a little reserve.
constexpr Millis INCREMENT_PERCENT = 75;

}  // namespace

Millis moveBudget(const MoveClock& clock) {
    const Millis usable = clock.left - MOVE_OVERHEAD_MILLIS;
    if (usable <= 0) return 1;
    const Millis moves = clock.movesToGo > 0 ? std::min(clock.movesToGo, MOVES_TO_PLAN_FOR) : MOVES_TO_PLAN_FOR;
    const Millis budget = usable / moves + std::max<Millis>(0, clock.increment) * INCREMENT_PERCENT / 100;
    return std::max<Millis>(1, std::min(budget, usable / 2));
}
