#pragma once
// A connected pair of local stream sockets standing in for a network link:
// the code under test reads from one end, the harness feeds the other.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>

struct FuzzLink {
    int near = -1;  // handed to the code under test
    int far = -1;   // written by the harness; receives the replies

    FuzzLink() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
        near = fds[0];
        far = fds[1];
        // Room for every input and every reply, so no write ever waits.
        const int big = 1 << 20;
        for (int fd : fds) {
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        }
    }
    ~FuzzLink() {
        if (far >= 0) close(far);
    }

    // Sends the bytes, then ends the stream so the reader sees the close
    // right after them instead of waiting for more.
    void feed(const unsigned char* data, size_t size) {
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = send(far, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        shutdown(far, SHUT_WR);
    }
};

// Inputs larger than this are cut so the socket buffers always hold them.
constexpr size_t FUZZ_LINK_MAX_INPUT = 64 * 1024;
