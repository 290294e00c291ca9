/*
 * Frames messages into one output buffer and drains it to the non-blocking socket, so a slow peer
 * costs memory up to a limit, never a wait.
 */
#include "server/connection.h"

#include <sys/socket.h>

#include <cerrno>

bool Connection::queue(int type, const void* data, int len) {
    if (len < 0 || data == nullptr) len = 0;
    if (overflowed) return false;
    if (!hasRoomFor(len)) {
        // Stays set: later frames are refused too, so the stream never skips one and resumes.
        overflowed = true;
        markClosing();
        return false;
    }
    if (out.empty()) out.reserve(BURST_OUTPUT_CAPACITY);
    unsigned char header[FRAME_HEADER_SIZE];
    encodeInt32(type, header);
    encodeInt32(len, header + 4);
    out.append(reinterpret_cast<const char*>(header), FRAME_HEADER_SIZE);
    if (len > 0) out.append(static_cast<const char*>(data), size_t(len));
    writeDue = true;
    touch();
    return true;
}

bool Connection::flush(size_t budget) {
    size_t sent = 0;
    // Bytes from heldFrom on stay back: with 100 queued, heldFrom 60 and budget 40, at most 40 go
    // and heldFrom becomes 20.
    const size_t ready = out.size() < heldFrom ? out.size() : heldFrom;
    const size_t end = ready < budget ? ready : budget;
    while (sent < end) {
        const ssize_t n = send(fd, out.data() + sent, end - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket buffer is no failure: the unsent rest stays queued.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        out.clear();
        heldFrom = std::string::npos;
        return false;
    }
    out.erase(0, sent);
    if (heldFrom != std::string::npos) heldFrom -= sent;
    // Unlike clear(), the swap gives up the buffer's capacity.
    if (out.empty()) std::string().swap(out);
    return true;
}
