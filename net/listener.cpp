#include "net/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

int openListener(int port, int backlog) {
    const int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) std::fprintf(stderr, "Error creating server socket\n");
    std::printf("server is %d\n", fd);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "error binding to port %d\n", port);
        std::perror("binding error");
        close(fd);
        return -1;
    }
    if (listen(fd, backlog) != 0) {
        std::fprintf(stderr, "error listening\n");
        std::perror("error listening");
        close(fd);
        return -1;
    }
    return fd;
}
