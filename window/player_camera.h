#pragma once
// The projection and camera matrices of the player's view.
#include "render/frame.h"

// The camera as the view state holds it.
CameraView cameraView();

// Loads both matrices; with pick nonzero the projection is narrowed to a 3 x 3
// pixel region around window position (x, y), y counted from the bottom.
void setupCamera(int pick, int x, int y);

// Moves the eye toward the board (steps > 0) or away from it, within reach.
void zoomCamera(int steps);
// Half-turns the view to the other side of the board.
void turnViewAround();
// The camera's start: distance and tilt, facing the end of the board it
// faces now.
void resetCamera();
