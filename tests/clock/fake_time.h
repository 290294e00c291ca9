#pragma once
// A time source the test moves by hand, also while a server thread reads it.
#include <atomic>

#include "clock/time_source.h"

class FakeTime : public TimeSource {
public:
    Millis now() const override { return now_.load(); }
    void advance(Millis ms) { now_ += ms; }

private:
    std::atomic<Millis> now_{1000000};
};
