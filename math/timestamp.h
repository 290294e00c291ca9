#pragma once
// Time stamps for clocks, pings and animations. Differences are kept to whole
// milliseconds so that the value printed and sent over the wire is stable.
#include <sys/time.h>

// The current time; a failing gettimeofday is reported and the stamp is zero.
timeval getTimeStamp();

// Seconds from `start` to `end`, at millisecond resolution.
double secondsBetween(const timeval& start, const timeval& end);

// Seconds since `start`, at millisecond resolution.
double secondsSince(const timeval& start);

// The current time in seconds, at millisecond resolution.
double nowSeconds();
