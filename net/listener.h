#pragma once
// The server's listening socket: IPv4 TCP on any local address, with address
// reuse so that a restarted server gets its port back at once.

// The listening descriptor, or -1 after printing why (the game's own
// messages: "error binding to port %d", "error listening").
int openListener(int port, int backlog);
