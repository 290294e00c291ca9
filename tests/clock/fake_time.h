#pragma once
// A time source the test moves by hand.
#include "clock/time_source.h"

class FakeTime : public TimeSource {
public:
    Millis now() const override { return now_; }
    void advance(Millis ms) { now_ += ms; }

private:
    Millis now_ = 1000000;
};
