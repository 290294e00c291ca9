#pragma once
// The round trip of a TCP connection as the kernel measures it (its smoothed
// estimate), for crediting a player's moves with the time they spent on the
// network.
#include <cstdint>

// Whole milliseconds; 0 when the descriptor has no estimate.
int64_t tcpRoundTripMillis(int fd);
