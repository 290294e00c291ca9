#pragma once
// Start-up steps that set up the game for the chosen play mode.
#include "app/playmode.h"

// Starts the server and connects the clients the mode asks for.
void setupPlayMode(const PlayModeChoice& choice);

// Releases the GPU objects at exit.
void exit_handler();
