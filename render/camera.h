#pragma once
// The projection and camera matrices for drawing and for picking.
#include "render/frame.h"

// Loads both matrices for `view`; with pick nonzero the projection is narrowed
// to a 3 x 3 pixel region around window position (x, y), y counted from the
// bottom.
void loadCamera(const CameraView& view, int pick, int x, int y);
