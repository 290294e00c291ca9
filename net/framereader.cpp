/*
 * Builds frames from a socket in resumable steps. pump() fills the header, stops until keep() has
 * said how much payload to store, then fills the payload; reset() starts the next frame. Both
 * stages draw their bytes through receive(), which serves the read-ahead buffer first and the
 * socket after it. Progress lives in headerGot_ and payloadGot_, so a pump that ended in PENDING
 * is simply continued by the next one.
 */
#include "net/framereader.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// Bytes read per pump, so that one peer streaming a huge payload cannot keep
// the server from the other seat.
constexpr int PUMP_BUDGET = 64 * 1024;

enum class Got { DATA, WOULD_BLOCK, CLOSED };

// MSG_DONTWAIT keeps the call from blocking whatever mode the descriptor is in. `want` must be
// above zero, since a recv of zero bytes returns 0 and would pass for the peer's end of stream.
// `got` is set only with DATA.
Got receiveFrom(int fd, void* into, int want, int& got) {
    for (;;) {
        const ssize_t n = recv(fd, into, size_t(want), MSG_DONTWAIT);
        if (n > 0) {
            got = int(n);
            return Got::DATA;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Got::WOULD_BLOCK;
        return Got::CLOSED;
    }
}

}  // namespace

FrameReader::Got FrameReader::receive(int fd, unsigned char* into, int want, int& got) {
    if (!hasBuffered() && readAhead_ && want < READ_AHEAD_SIZE) {
        // Used once: the short read answers this call, and the call after it asks the socket
        // again.
        if (drained_) {
            drained_ = false;
            return Got::WOULD_BLOCK;
        }
        int filled = 0;
        switch (receiveFrom(fd, ahead_, READ_AHEAD_SIZE, filled)) {
            case ::Got::CLOSED: return Got::CLOSED;
            case ::Got::WOULD_BLOCK: return Got::WOULD_BLOCK;
            case ::Got::DATA: break;
        }
        aheadStart_ = 0;
        aheadEnd_ = filled;
        // A lone 12-byte move fills 12 of 48, so the pump that looks for the next header gets
        // WOULD_BLOCK without a recv.
        drained_ = filled < READ_AHEAD_SIZE;
    }
    if (hasBuffered()) {
        got = want < aheadEnd_ - aheadStart_ ? want : aheadEnd_ - aheadStart_;
        std::memcpy(into, ahead_ + aheadStart_, size_t(got));
        aheadStart_ += got;
        return Got::DATA;
    }
    switch (receiveFrom(fd, into, want, got)) {
        case ::Got::CLOSED: return Got::CLOSED;
        case ::Got::WOULD_BLOCK: return Got::WOULD_BLOCK;
        case ::Got::DATA: break;
    }
    return Got::DATA;
}

FrameReader::Status FrameReader::pump(int fd) {
    int budget = PUMP_BUDGET;
    while (!headerDone()) {
        int got = 0;
        const Got r = receive(fd, header_ + headerGot_, FRAME_HEADER_SIZE - headerGot_, got);
        if (r == Got::CLOSED) return CLOSED;
        if (r == Got::WOULD_BLOCK) return PENDING;
        headerGot_ += got;
        lastByte_ = Clock::now();
        if (headerDone()) {
            type_ = decodeInt32(header_);
            length_ = decodeInt32(header_ + 4);
            return HEADER_READY;
        }
    }
    // Pumped again before keep(): the same answer is repeated and no payload byte is read.
    if (kept_ < 0) return HEADER_READY;
    unsigned char scratch[4096];
    while (!payloadDone()) {
        // Counts payload bytes only. PENDING here may leave bytes waiting in the socket, which
        // level-triggered readiness reports again.
        if (budget <= 0) return PENDING;
        const int left = payloadLength() - payloadGot_;
        unsigned char* into = scratch;
        int want = left < int(sizeof scratch) ? left : int(sizeof scratch);
        // The kept part goes to its buffer and the rest to scratch. With kept_ 16 and a length of
        // 100, reads ask for up to 16 bytes until those are in, then for the 84 to be dropped.
        if (payloadGot_ < kept_) {
            into = payloadBuffer() + payloadGot_;
            want = kept_ - payloadGot_ < left ? kept_ - payloadGot_ : left;
        }
        int got = 0;
        const Got r = receive(fd, into, want, got);
        if (r == Got::CLOSED) return CLOSED;
        if (r == Got::WOULD_BLOCK) return PENDING;
        payloadGot_ += got;
        budget -= got;
        lastByte_ = Clock::now();
    }
    return FRAME_READY;
}

void FrameReader::keep(int bytes) {
    if (bytes < 0) bytes = 0;
    if (bytes > MESSAGE_BUFFER_SIZE) bytes = MESSAGE_BUFFER_SIZE;
    kept_ = bytes;
    if (bytes > SMALL_PAYLOAD && !large_) large_.reset(new unsigned char[MESSAGE_BUFFER_SIZE]());
}

// The read-ahead buffer and drained_ stay as they are, because they may already hold the start of
// the next frame. A pointer taken from payload() into the large buffer is dead after this.
void FrameReader::reset() {
    headerGot_ = 0;
    type_ = 0;
    length_ = 0;
    kept_ = -1;
    payloadGot_ = 0;
    large_.reset();
    lastByte_ = Clock::now();
}

double FrameReader::silentSeconds() const {
    return std::chrono::duration<double>(Clock::now() - lastByte_).count();
}

// The cheap tests come first, so poll runs only for a peer that has been silent too long. Only a
// result of 0 counts as stalled: waiting bytes, a hang-up or a failed poll give false.
bool FrameReader::stalled(int fd, double seconds) const {
    if (!midFrame() || hasBuffered() || silentSeconds() <= seconds) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}
