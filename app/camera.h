#pragma once
// The projection and camera matrices for drawing and for picking.

// Loads both matrices; with pick nonzero the projection is narrowed to a 3 x 3
// pixel region around window position (x, y), y counted from the bottom.
void setupCamera(int pick, int x, int y);
