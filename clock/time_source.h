#pragma once
// Where a clock reads the time: the steady clock in the game, a hand-driven
// one in tests.
#include <chrono>

#include "clock/time_control.h"

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Milliseconds since some fixed start; never goes back.
    virtual Millis now() const = 0;
};

class SteadyTimeSource : public TimeSource {
public:
    Millis now() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

// The steady clock, shared: it has no state.
const TimeSource& steadyTimeSource();
