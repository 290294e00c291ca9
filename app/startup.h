#pragma once
// Start-up steps that set up the game for the chosen play mode.
#include "game/playmode.h"

// Starts the server and connects the clients the mode asks for. Serve mode
// hosts its game on choice.port on every address, and plays none when that
// port is taken; a local game hosts it on the loopback address, on
// choice.port or, when that is taken, on a free port of its own.
void setupPlayMode(const PlayModeChoice& choice);

// Releases the GPU objects at exit.
void exit_handler();

// Leaves the game and stops the server this window hosts, if any.
void stopHostedServer();
