#include "server/wake_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

WakeFd::WakeFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd() {
    if (fd_ >= 0) close(fd_);
}

void WakeFd::wake() {
    const uint64_t one = 1;
    if (fd_ >= 0 && write(fd_, &one, sizeof one) < 0) {
        // The counter is full only if nobody clears it: the taker polls anyway.
    }
}

void WakeFd::clear() {
    uint64_t count = 0;
    if (fd_ >= 0 && read(fd_, &count, sizeof count) < 0) {
        // EAGAIN: nothing was signalled.
    }
}

void WakeFd::wait(int ms) const {
    pollfd p{fd_, POLLIN, 0};  // a negative fd is skipped: a plain sleep
    poll(&p, 1, ms);
}
