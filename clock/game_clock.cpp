/*
 * Runs a two-sided chess clock on a time source handed in by the caller. Nothing ticks:
 * startTurn() notes when the turn began and elapsed time is worked out on each query, so the
 * stored times change only when a move completes or the clock is stopped, reset or resumed. After
 * a completed move neither side runs until the next startTurn().
 */
#include "clock/game_clock.h"

#include <algorithm>

const TimeSource& steadyTimeSource() {
    static const SteadyTimeSource source;
    return source;
}

GameClock::GameClock(const TimeControl& control, const TimeSource& source) : control_(control), source_(&source) {
    reset();
}

void GameClock::reset() {
    for (int side = 0; side < 2; ++side) {
        left_[side] = control_.base;
        reserve_[side] = LAG_RESERVE_START;
    }
    running_ = RUNNING_NONE;
}

void GameClock::startTurn(Team side) {
    running_ = side == WHITE ? RUNNING_WHITE : RUNNING_BLACK;
    turnStart_ = source_->now();
}

Millis GameClock::lagCredit(Team side, Millis networkDelay) const {
    // The outer max keeps a negative delay from becoming a charge. A 1500 ms delay with 400 ms in
    // reserve earns 400.
    return std::max<Millis>(0, std::min({networkDelay, MAX_LAG_CREDIT_PER_MOVE, reserve_[side]}));
}

Millis GameClock::remainingWithCredit(Millis networkDelay) const {
    // Relies on ClockRunning numbering the sides as Team does, and on callers having ruled out
    // RUNNING_NONE, which would index past left_.
    const Team side = Team(running_);
    return left_[side] - (source_->now() - turnStart_) + lagCredit(side, networkDelay);
}

bool GameClock::completeMove(Millis networkDelay) {
    if (running_ == RUNNING_NONE) return true;
    const Team side = Team(running_);
    if (!control_.timed()) {
        running_ = RUNNING_NONE;
        return true;
    }
    const Millis spent = source_->now() - turnStart_;
    // Credit stops at the time spent, so a move cannot gain time from lag: 80 ms spent with a 300
    // ms delay draws only 80 from the reserve.
    const Millis credit = std::min(lagCredit(side, networkDelay), spent);
    if (left_[side] - spent + credit <= 0) return false;
    reserve_[side] = std::min(LAG_RESERVE_MAX, reserve_[side] - credit + LAG_RESERVE_PER_MOVE);
    // The cap bounds the sum however many increments pile up.
    left_[side] = std::min(left_[side] - spent + credit + control_.increment, MAX_BASE_MILLIS + MAX_INCREMENT_MILLIS);
    running_ = RUNNING_NONE;
    return true;
}

void GameClock::stop() {
    if (running_ == RUNNING_NONE) return;
    const Team side = Team(running_);
    left_[side] = std::max<Millis>(0, left_[side] - (source_->now() - turnStart_));
    running_ = RUNNING_NONE;
}

void GameClock::resume(Millis whiteLeft, Millis blackLeft, Team side, Millis spent) {
    reset();
    left_[WHITE] = whiteLeft;
    left_[BLACK] = blackLeft;
    startTurn(side);
    // Backdating the start makes the time already spent count as elapsed.
    turnStart_ -= std::max<Millis>(0, spent);
}

Millis GameClock::left(Team side) const {
    if (running_ != RUNNING_NONE && side == Team(running_))
        return std::max<Millis>(0, left_[side] - (source_->now() - turnStart_));
    return left_[side];
}

bool GameClock::flagFallen(Millis networkDelay) const {
    return control_.timed() && running_ != RUNNING_NONE && remainingWithCredit(networkDelay) <= 0;
}

Millis GameClock::untilFlag(Millis networkDelay) const {
    if (!control_.timed() || running_ == RUNNING_NONE) return -1;
    return std::max<Millis>(0, remainingWithCredit(networkDelay));
}
