#pragma once
// The projection and camera matrices of the player's view.
#include "render/frame.h"

// The camera as the view state holds it.
CameraView cameraView();

// Loads both matrices; with pick nonzero the projection is narrowed to a 3 x 3
// pixel region around window position (x, y), y counted from the bottom.
void setupCamera(int pick, int x, int y);
