/*
 * Opens and tunes TCP sockets and moves framed messages over them with blocking calls. A frame is
 * its type and its payload length, four bytes each, followed by the payload. Failures surface as
 * short byte counts, which callers compare with the size they expected.
 */
#include "net/socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/protocol.h"

namespace {

void setIntOption(int fd, int level, int name, int value) {
    setsockopt(fd, level, name, &value, sizeof value);
}

void setTimeoutOption(int fd, int name, int seconds) {
    timeval tv{};
    tv.tv_sec = seconds;
    setsockopt(fd, SOL_SOCKET, name, &tv, sizeof tv);
}

// Writes all bytes; stops early when the peer is gone or the write times out.
// MSG_NOSIGNAL: a peer that closed must not kill the process with SIGPIPE.
int sendAll(int fd, const void* data, int len) {
    const char* p = static_cast<const char*>(data);
    int sent = 0;
    while (sent < len) {
        const ssize_t n = send(fd, p + sent, size_t(len - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += int(n);
    }
    return sent;
}

}  // namespace

void configureConnection(int fd) {
    setIntOption(fd, SOL_SOCKET, SO_SNDLOWAT, 1);
    setIntOption(fd, SOL_SOCKET, SO_RCVLOWAT, 1);
    setIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    // The limit covers a single call, so a message moved in several calls can take longer in
    // total.
    setTimeoutOption(fd, SO_SNDTIMEO, STALL_SECONDS);
    setTimeoutOption(fd, SO_RCVTIMEO, STALL_SECONDS);
}

Socket::Socket() : fd(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    if (fd < 0) {
        std::fprintf(stderr, "Error creating socket\n");
        std::perror("socket");
        return;
    }
    configureConnection(fd);
}

Socket::Socket(int connected) : fd(connected) {
    if (fd >= 0) configureConnection(fd);
}

// The shutdown ends the connection for copies holding the same descriptor too; only this object's
// fd becomes -1, which makes a second close do nothing.
void Socket::close() {
    if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    fd = -1;
}

int sendMessage(Socket& sock, int type, const void* data, int len) {
    // Header and payload leave in one write where they fit, so that a frame
    // is never split by a failure between its parts.
    unsigned char frame[FRAME_HEADER_SIZE + MESSAGE_BUFFER_SIZE];
    encodeInt32(type, frame);
    encodeInt32(len, frame + 4);
    if (len <= 0 || data == nullptr) return sendAll(sock.fd, frame, FRAME_HEADER_SIZE);
    if (len <= MESSAGE_BUFFER_SIZE) {
        std::memcpy(frame + FRAME_HEADER_SIZE, data, size_t(len));
        return sendAll(sock.fd, frame, FRAME_HEADER_SIZE + len);
    }
    // After a short header the payload is withheld, since the peer would take its first bytes for
    // the rest of the header.
    const int head = sendAll(sock.fd, frame, FRAME_HEADER_SIZE);
    if (head < FRAME_HEADER_SIZE) return head;
    return head + sendAll(sock.fd, data, len);
}

// Reads the header alone; the payload stays in the stream for the caller to fetch. On a return of
// 0, type may already be overwritten.
int recvMessage(Socket& sock, int& type, int& len) {
    unsigned char part[4];
    if (recvAll(sock, part, 4) != 4) return 0;
    type = decodeInt32(part);
    if (recvAll(sock, part, 4) != 4) return 0;
    len = decodeInt32(part);
    return FRAME_HEADER_SIZE;
}

// Three bytes a square: square 10 fills bytes 30 to 32.
void encodeBoard(const ChessPiece (&board)[64], unsigned char out[192]) {
    for (int sq = 0; sq < BOARD_SQUARES; ++sq) {
        out[3 * sq] = uint8_t(board[sq].team);
        out[3 * sq + 1] = uint8_t(board[sq].kind);
        out[3 * sq + 2] = board[sq].index;
    }
}

void sendBoard(ChessPiece (&board)[64], Socket& sock) {
    unsigned char payload[BOARD_PAYLOAD_SIZE];
    encodeBoard(board, payload);
    sendMessage(sock, CH_BOARD, payload, BOARD_PAYLOAD_SIZE);
}

int recvAll(Socket& sock, void* data, int len) {
    char* p = static_cast<char*>(data);
    int got = 0;
    while (got < len) {
        const ssize_t n = recv(sock.fd, p + got, size_t(len - got), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += int(n);
    }
    return got;
}

bool waitReadable(int fd, double seconds) {
    if (fd < 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    // Written as a negation so that NaN, like a negative wait, becomes an immediate check.
    if (!(seconds > 0)) seconds = 0;
    if (seconds > 1e6) seconds = 1e6;
    timespec ts{};
    ts.tv_sec = time_t(seconds);
    // Truncated to whole microseconds: 2.25 seconds gives tv_sec 2 and tv_nsec 250000000.
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e6) * 1000;
    int n;
    do {
        n = ppoll(&pfd, 1, &ts, nullptr);
    } while (n < 0 && errno == EINTR);
    // A hangup or error counts as readable, because the next recv then reports it without waiting.
    return n > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR));
}
