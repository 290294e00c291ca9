#pragma once
// Connecting a client to a game server and asking for a seat.
#include <string>

#include "net/chessclient.h"

// Connects client's socket to host:port and sends CH_JOIN with its name, then
// CH_HELLO. On failure the error is printed and the client stays unconnected.
void connectClient(ChessClient& client, const char* host, int port);

// Connects client's socket to host:port (a dotted address or a host name),
// giving up after CONNECT_TIMEOUT_SECONDS. On failure prints what went wrong
// and keeps it for connectProblem(). Sends nothing.
bool openConnection(ChessClient& client, const char* host, int port);
constexpr double CONNECT_TIMEOUT_SECONDS = 5.0;

// Why the last connection failed, for the player ("Connection refused by
// 10.0.0.5:6666", "Unknown host nosuch.example", "No answer from ... (timed
// out)"); empty after a connection that succeeded.
const std::string& connectProblem();

// Connects client as a spectator of the public server's most recent game
// (CH_WATCH): the board follows that game, and nothing sent changes it.
void watchGame(ChessClient& client, const char* host, int port);

// The server of the last connection tried, so that the player can try again
// or look for a new opponent there; false before any.
bool lastServer(std::string& host, int& port);
