#pragma once
// The games this window starts: the server it hosts (a local game's, or one
// it serves to another player) and the connection of its player. Start-up
// starts the command line's game this way, and the options panel's "serve"
// and "connect" buttons start a new one, leaving the game shown.

// A local game: both sides played here, its server on the loopback address,
// on port or, when that is taken, on a free port of its own.
void startLocalGame(int port);

// Hosts a game on port on every address and joins it as this player. When
// the port cannot be had it says why, on standard error and in the window,
// and joins nothing.
void hostGame(int port);

// Joins the game at host:port as this player, getting back into it by itself
// after a drop (public servers).
void joinGame(const char* host, int port);

// Leaves the game shown: closes both connections and stops the server this
// window hosts, waiting for its thread.
void leaveGame();

// The port of the server this window hosts; 0 when it hosts none.
int hostedServerPort();
