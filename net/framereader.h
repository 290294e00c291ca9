#pragma once
// Gathers one frame at a time from a connection without ever blocking, so a
// peer that stops in the middle of a frame cannot hold up the server. The
// owner decides after the header how many payload bytes to keep; the rest of
// the payload is read and thrown away so the stream stays in step.
//
// A reader may read ahead (readAhead()): it then asks the socket for up to
// READ_AHEAD_SIZE bytes at once and hands them out frame by frame, so that a
// small frame costs one system call instead of one for its header, one for
// its payload and one to learn that nothing follows. Its owner must then come
// back for bytes already read (hasBuffered()) even when the socket says
// nothing more, and must wait for readiness on the socket level-triggered: a
// short read is taken to mean the socket is empty, and the next pump says
// PENDING without asking it.
#include <chrono>
#include <memory>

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

    void readAhead() { readAhead_ = true; }
    // Bytes read from the socket that no frame has taken yet.
    bool hasBuffered() const { return aheadEnd_ > aheadStart_; }

    int type() const { return type_; }
    int length() const { return length_; }
    const unsigned char* payload() const { return large_ ? large_.get() : small_; }
    int kept() const { return payloadGot_ < kept_ ? payloadGot_ : kept_; }

private:
    using Clock = std::chrono::steady_clock;
    int payloadLength() const { return length_ > 0 ? length_ : 0; }
    enum class Got { DATA, WOULD_BLOCK, CLOSED };
    // Up to `want` bytes into `into`: from what was read ahead, else from the socket.
    Got receive(int fd, unsigned char* into, int want, int& got);

    unsigned char header_[FRAME_HEADER_SIZE] = {};
    int headerGot_ = 0;
    int type_ = 0;
    int length_ = 0;
    int kept_ = -1;  // -1 until the owner has chosen
    int payloadGot_ = 0;
    // Read ahead: enough for a burst of game frames (a move is 12 bytes, a
    // move with a ping and a short chat line about 45), little per connection;
    // larger pieces of a payload are read straight into place. (The members
    // are ordered so that a connection carries no padding.)
    static constexpr int READ_AHEAD_SIZE = 48;
    int aheadStart_ = 0, aheadEnd_ = 0;
    bool readAhead_ = false;
    bool drained_ = false;  // the last read ahead was short: the socket is taken to be empty
    unsigned char ahead_[READ_AHEAD_SIZE] = {};
    unsigned char* payloadBuffer() { return large_ ? large_.get() : small_; }
    // A kept payload of up to SMALL_PAYLOAD bytes (a move, a ping, a token:
    // every frame of a game) is kept in place; a larger one (a name, a chat
    // line) gets a buffer of MESSAGE_BUFFER_SIZE bytes for that frame only,
    // so that a server's thousands of idle connections do not each hold one.
    static constexpr int SMALL_PAYLOAD = 16;
    unsigned char small_[SMALL_PAYLOAD] = {};
    std::unique_ptr<unsigned char[]> large_;
    Clock::time_point lastByte_ = Clock::now();
};
