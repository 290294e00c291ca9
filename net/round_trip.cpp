/*
 * Reads TCP_INFO from the kernel and truncates to whole milliseconds, so 900 microseconds come
 * back as 0.
 */
#include "net/round_trip.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

int64_t tcpRoundTripMillis(int fd) {
    if (fd < 0) return 0;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return 0;
    return int64_t(info.tcpi_rtt) / 1000;  // microseconds
}
