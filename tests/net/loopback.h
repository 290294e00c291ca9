#pragma once
// Test peers over real loopback TCP. Every read has a deadline, so a test
// that waits for a frame that never comes fails instead of hanging.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol.h"

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A header with any length field, then the given payload bytes.
inline Bytes frameWithLength(int type, int len, const Bytes& payload = {}) {
    Bytes out;
    for (int v : {type, len})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(uint32_t(v) >> shift));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes frame(int type, const Bytes& payload = {}) { return frameWithLength(type, int(payload.size()), payload); }

// A CH_JOIN and, with `hello`, CH_HELLO after it, to send in one write.
inline Bytes joinRequest(const std::string& name, bool hello) {
    Bytes request = frame(CH_JOIN, bytesOf(name));
    if (hello) {
        const Bytes announce = frame(CH_HELLO);
        request.insert(request.end(), announce.begin(), announce.end());
    }
    return request;
}

inline Bytes doubleBytes(double d) {
    Bytes out(8);
    encodeDouble(d, out.data());
    return out;
}

// A port that was free a moment ago.
inline int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A listening socket on a free loopback port.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd, 8);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~Listener() { close(fd); }
    // The next connection, or -1 after `seconds`.
    int acceptOne(double seconds = 2.0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(seconds * 1000)) <= 0) return -1;
        return accept(fd, nullptr, nullptr);
    }
};

inline int connectOnce(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return fd;
    }
    close(fd);
    return -1;
}

// Retries while the server is still starting to listen.
inline int connectTo(int port, double seconds = 3.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const int fd = connectOnce(port);
        if (fd >= 0 || std::chrono::steady_clock::now() > end) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct Frame {
    int type = -1;
    Bytes payload;
};

// One end of a connection, as a test drives it.
class Peer {
public:
    explicit Peer(int fd = -1) : fd_(fd) {}
    Peer(Peer&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Peer& operator=(Peer&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Peer() { hangUp(); }
    int fd() const { return fd_; }
    bool connected() const { return fd_ >= 0; }

    void hangUp() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    bool send(const Bytes& b) const {
        size_t sent = 0;
        while (sent < b.size()) {
            const ssize_t n = ::send(fd_, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }

    // Exactly n bytes before the deadline, else false.
    bool readExact(uint8_t* out, size_t n, double seconds = 2.0) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        size_t got = 0;
        while (got < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
            const ssize_t r = recv(fd_, out + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }

    // The next frame; type -1 when none arrived in time.
    Frame read(double seconds = 2.0) const {
        Frame f;
        uint8_t h[8];
        if (!readExact(h, 8, seconds)) return f;
        const int type = int(uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3]);
        const int len = int(uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7]);
        if (len < 0 || len > (1 << 20)) return f;
        f.payload.resize(size_t(len));
        if (len > 0 && !readExact(f.payload.data(), size_t(len), seconds)) return f;
        f.type = type;
        return f;
    }

    // True when nothing arrives for `seconds` (the connection stays quiet).
    bool quiet(double seconds = 0.2) const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, int(seconds * 1000)) == 0;
    }

    // True when the peer closes the connection before the deadline (data
    // that arrives first is discarded).
    bool closedWithin(double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        uint8_t buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
            const ssize_t r = recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) return true;
        }
    }

private:
    int fd_;
};
