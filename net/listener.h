#pragma once
// The server's listening socket: IPv4 TCP, with address reuse so that a
// restarted server gets its port back at once.

// Where a listener takes connections from: every local address (a server
// for other machines), or the loopback address only (a game on this machine).
enum class ListenOn { AnyAddress, Loopback };

// The listening descriptor, or -1 after printing why (the game's own
// messages: "error binding to port %d", "error listening").
int openListener(int port, int backlog, ListenOn on = ListenOn::AnyAddress);

// A loopback listener for a game on this machine: on `port` when it is free,
// else on a free port the system picks, with a line saying so; `port` is set
// to the port listened on. -1 after printing why when neither can be had.
int openLocalListener(int& port, int backlog);
