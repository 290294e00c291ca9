#pragma once
// Time stamps for clocks, pings and animations. Differences are kept to whole
// milliseconds so that the value printed and sent over the wire is stable.
// Stamps count on the monotonic clock: they measure spans only, and a step of
// the wall clock (a time-zone change, a clock set by hand or by NTP) must not
// swing the camera, stretch a move or expire a turn.
#include <sys/time.h>

// The current time on the monotonic clock; a failing clock is reported and the
// stamp is zero.
timeval getTimeStamp();

// Seconds from `start` to `end`, at millisecond resolution.
double secondsBetween(const timeval& start, const timeval& end);

// Seconds since `start`, at millisecond resolution.
double secondsSince(const timeval& start);

// The current time in seconds, at millisecond resolution.
double nowSeconds();
