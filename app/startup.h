#pragma once
// Start-up steps that set up the game for the chosen play mode.
#include "game/playmode.h"

// Starts the server and connects the clients the mode asks for; the local and
// serve modes host their game on choice.port.
void setupPlayMode(const PlayModeChoice& choice);

// Releases the GPU objects at exit.
void exit_handler();

// Asks the server this window hosts, if any, to end at its next pass.
void stopHostedServer();
