/*
 * Reads the monotonic clock into timeval stamps and turns stamps into seconds, dropping the digits
 * below a millisecond.
 */
#include "math/timestamp.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

timeval getTimeStamp() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        std::printf("Get time of day returned error:%d\n", errno);
        return timeval{};
    }
    timeval tv{};
    tv.tv_sec = ts.tv_sec;
    tv.tv_usec = suseconds_t(ts.tv_nsec / 1000);
    return tv;
}

double secondsBetween(const timeval& start, const timeval& end) {
    long sec = long(end.tv_sec - start.tv_sec);
    long usec = long(end.tv_usec - start.tv_usec);
    // Borrows a second so that the microseconds are not negative: from 10.900000 to 12.100000, 2 s
    // and -800000 us become 1 s and 200000 us, giving 1.2.
    if (usec < 0) {
        sec -= 1;
        usec += 1000000;
    }
    return double(sec) + double(usec / 1000) / 1000.0;
}

double secondsSince(const timeval& start) { return secondsBetween(start, getTimeStamp()); }

double nowSeconds() {
    const timeval now = getTimeStamp();
    return double(now.tv_sec) + double(long(now.tv_usec) / 1000) / 1000.0;
}
