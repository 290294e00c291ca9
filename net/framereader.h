#pragma once
// Gathers one frame at a time from a connection without ever blocking, so a
// peer that stops in the middle of a frame cannot hold up the server. The
// owner decides after the header how many payload bytes to keep; the rest of
// the payload is read and thrown away so the stream stays in step.
#include <chrono>

#include "net/protocol.h"

class FrameReader {
public:
    enum Status { PENDING, HEADER_READY, FRAME_READY, CLOSED };

    // Reads what the connection has without waiting. HEADER_READY asks the
    // owner to call keep() (or to drop the connection) before pumping again.
    Status pump(int fd);

    // Payload bytes to keep, at most MESSAGE_BUFFER_SIZE; a negative length
    // counts as an empty payload.
    void keep(int bytes);

    // Ready for the next frame.
    void reset();

    bool headerDone() const { return headerGot_ == FRAME_HEADER_SIZE; }
    bool payloadDone() const { return headerDone() && kept_ >= 0 && payloadGot_ >= payloadLength(); }
    // Some bytes of a frame have arrived but not all of it.
    bool midFrame() const { return headerGot_ > 0 && !payloadDone(); }
    int payloadGot() const { return payloadGot_; }
    // Seconds since the last byte arrived (or since the last reset).
    double silentSeconds() const;
    // Stopped in the middle of a frame for more than `seconds`, with nothing
    // more waiting on fd. Silence counts from the last byte read, so bytes
    // that arrived unread while the owner was busy elsewhere (a write to
    // another peer blocking) are not held against this peer.
    bool stalled(int fd, double seconds) const;

    int type() const { return type_; }
    int length() const { return length_; }
    const unsigned char* payload() const { return payload_; }
    int kept() const { return payloadGot_ < kept_ ? payloadGot_ : kept_; }

private:
    using Clock = std::chrono::steady_clock;
    int payloadLength() const { return length_ > 0 ? length_ : 0; }

    unsigned char header_[FRAME_HEADER_SIZE] = {};
    int headerGot_ = 0;
    int type_ = 0;
    int length_ = 0;
    int kept_ = -1;  // -1 until the owner has chosen
    int payloadGot_ = 0;
    unsigned char payload_[MESSAGE_BUFFER_SIZE] = {};
    Clock::time_point lastByte_ = Clock::now();
};
