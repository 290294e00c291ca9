#pragma once
// The official clocks of one timed game, kept as the server keeps them (FIDE
// increment mode): the side on turn's time runs from the moment its turn is
// announced, the increment is added after each completed move, and the flag
// falls when the running side's time is used up.
//
// Lag credit: a move that has been in flight over the network is not charged
// in full. Each move is credited the network delay the host measured, at most
// MAX_LAG_CREDIT_PER_MOVE (1 s, as the big servers do), and only while the
// side's lag reserve lasts: the reserve starts at LAG_RESERVE_START (1 s),
// every credit is taken from it, and every completed move adds
// LAG_RESERVE_PER_MOVE (0.1 s) up to LAG_RESERVE_MAX (3 s). A player on a
// slow link thus keeps up to its round trip per move, while a player who
// claims a long delay gains at most 0.1 s per move in the long run.
// The flag falls once the running side's time, plus the credit its move
// would get if it arrived now, is used up: a move that was on its way in time
// is not flagged.
//
// Only the running side's time goes down, so both flags can never be down at
// once: the game ends on the first.
#include "chess/board.h"
#include "clock/time_control.h"
#include "clock/time_source.h"

constexpr Millis MAX_LAG_CREDIT_PER_MOVE = 1000;
constexpr Millis LAG_RESERVE_START = 1000;
constexpr Millis LAG_RESERVE_PER_MOVE = 100;
constexpr Millis LAG_RESERVE_MAX = 3000;

// The side whose clock runs, as the clock frame names it.
enum ClockRunning { RUNNING_BLACK = 0, RUNNING_WHITE = 1, RUNNING_NONE = 2 };

class GameClock {
public:
    GameClock(const TimeControl& control, const TimeSource& source);

    // Both sides get the game's time again; nothing runs.
    void reset();
    // `side`'s turn begins now: its time runs.
    void startTurn(Team side);
    // The running side completed its move, which the host estimates spent
    // `networkDelay` ms on the way: its time stops, less the lag credit, and
    // the increment is added. False (and nothing changes) when its flag had
    // already fallen.
    bool completeMove(Millis networkDelay);
    // The clocks stop where they stand (the game is over).
    void stop();
    // The clocks of a game brought back from elsewhere (another server took
    // it over): each side's time as it stood after the last move, and
    // `side`'s turn running for `spent` ms already.
    void resume(Millis whiteLeft, Millis blackLeft, Team side, Millis spent);

    // `side`'s time left now, never below 0.
    Millis left(Team side) const;
    ClockRunning running() const { return running_; }
    // The running side's flag has fallen, counting the credit a move sent now
    // would get for `networkDelay`.
    bool flagFallen(Millis networkDelay) const;
    // Milliseconds until the running side's flag falls (with that credit),
    // 0 when it has; -1 when nothing runs.
    Millis untilFlag(Millis networkDelay) const;
    // What completing a move now would credit for `networkDelay`.
    Millis lagCredit(Team side, Millis networkDelay) const;

    const TimeControl& control() const { return control_; }

private:
    Millis remainingWithCredit(Millis networkDelay) const;

    TimeControl control_;
    const TimeSource* source_;
    Millis left_[2] = {0, 0};     // by Team, as of turnStart_ for the running side
    Millis reserve_[2] = {0, 0};  // lag credit still available, by Team
    ClockRunning running_ = RUNNING_NONE;
    Millis turnStart_ = 0;
};
