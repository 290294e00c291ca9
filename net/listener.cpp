/*
 * Opens the listening socket in two steps, bind and then listen. boundSocket() prints nothing and
 * reports through errno, so that openLocalListener() can try a second port before any error is
 * shown. startListening() closes the descriptor it was given when it fails; on success the
 * descriptor passes to the caller, who has to close it.
 */
#include "net/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A socket bound to port on `on`, or -1 with errno set; prints nothing.
int boundSocket(int port, ListenOn on) {
    const int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) return -1;
    int one = 1;
    // Has to come before bind, which otherwise can refuse a port whose old connections are still
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(on == ListenOn::Loopback ? INADDR_LOOPBACK : INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // close() may overwrite errno, and openLocalListener() decides on its retry by bind's
        // error.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The port in host byte order, or -1. For a socket bound to port 0 this is the way to learn which
// port the system picked.
int boundPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    return ntohs(addr.sin_port);
}

// Listens on a bound socket; -1 after printing why.
int startListening(int fd, int backlog) {
    if (listen(fd, backlog) != 0) {
        std::fprintf(stderr, "error listening\n");
        std::perror("error listening");
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int openListener(int port, int backlog, ListenOn on) {
    const int fd = boundSocket(port, on);
    std::printf("server is %d\n", fd);
    if (fd < 0) {
        const int error = errno;
        std::fprintf(stderr, "error binding to port %d\n", port);
        std::perror("binding error");
        errno = error;
        return -1;
    }
    return startListening(fd, backlog);
}

int openLocalListener(int& port, int backlog) {
    int fd = boundSocket(port, ListenOn::Loopback);
    // Only a taken port leads to a second try; any other failure is reported below.
    if (fd < 0 && errno == EADDRINUSE) {
        // Another game or server has the port: this game must not join it.
        fd = boundSocket(0, ListenOn::Loopback);
        if (fd >= 0) std::printf("port %d is taken: the local game uses port %d\n", port, boundPort(fd));
    }
    if (fd < 0) {
        // Saved because the printing may change errno before the caller reads it.
        const int error = errno;
        std::fprintf(stderr, "error binding to port %d\n", port);
        std::perror("binding error");
        errno = error;
        return -1;
    }
    // Set before listening starts, so `port` may have changed even when startListening() then
    // fails.
    port = boundPort(fd);
    return startListening(fd, backlog);
}
