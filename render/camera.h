#pragma once
// The projection and camera matrices for drawing and for picking.
#include "render/frame.h"

// Loads both matrices for `view`; with pick nonzero the projection is narrowed
// to a 3 x 3 pixel region around window position (x, y), y counted from the
// bottom.
void loadCamera(const CameraView& view, int pick, int x, int y);

// How many pixels one world unit spans on the screen at `depth` in front of
// the eye (along the view axis), for the camera's window height.
double pixelsPerUnit(const CameraView& view, double depth);
