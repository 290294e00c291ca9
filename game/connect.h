#pragma once
// Connecting a client to a game server and asking for a seat.
#include "net/chessclient.h"

// Connects client's socket to host:port and sends CH_JOIN with its name, then
// CH_HELLO. On failure the error is printed and the client stays unconnected.
void connectClient(ChessClient& client, const char* host, int port);

// Connects client's socket to host:port, printing what went wrong when it
// fails. Sends nothing.
bool openConnection(ChessClient& client, const char* host, int port);

// Connects client as a spectator of the public server's most recent game
// (CH_WATCH): the board follows that game, and nothing sent changes it.
void watchGame(ChessClient& client, const char* host, int port);
