#pragma once
// The start-up steps before a game is chosen: the window with the buffers the
// scene needs, then everything the first frame draws. The game's main and the
// frame benchmark both start this way.

// Creates the ww x wh window (double-buffered RGBA with alpha, depth and
// stencil), registers the GLUT callbacks and loads the GL extensions.
void openWindow(int* argc, char** argv);

// Reads the settings, builds the font, loads the board texture and the piece
// set, sets the fixed lighting and loads the GPU programs when the driver
// offers them. Needs the window's GL context.
void loadResources();
