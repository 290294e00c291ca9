#pragma once
// The start-up steps before a game is chosen: the settings, the window with
// the buffers the scene needs, then everything the first frame draws. The
// game's main and the frame benchmark both start this way: startLoading,
// openWindow, loadResources.

// Reads the settings and starts reading the piece set's files on a second
// thread, so that they are parsed while the window is being made; a piece
// set with files missing is not read (the caller reports pieceSetProblem()
// of game/data_check.h). Once only.
void startLoading();

// Creates the ww x wh window (double-buffered RGBA with alpha, depth and
// stencil), registers the GLUT callbacks and loads the GL extensions.
void openWindow(int* argc, char** argv);

// Builds the font, loads the board texture and the piece set (starting the
// loading first if that was not done), sets the fixed lighting and loads the
// GPU programs when the driver offers them. Needs the window's GL context.
// A font file that cannot be read is reported on standard error and replaced
// by the fallback font; the report is returned for the window to show (empty
// when there is none).
#include <string>
std::string loadResources();
