#include "math/timestamp.h"

#include <cerrno>
#include <cstdio>

timeval getTimeStamp() {
    timeval tv{};
    if (gettimeofday(&tv, nullptr) != 0) {
        std::printf("Get time of day returned error:%d\n", errno);
    }
    return tv;
}

double secondsBetween(const timeval& start, const timeval& end) {
    long sec = long(end.tv_sec - start.tv_sec);
    long usec = long(end.tv_usec - start.tv_usec);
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
