#pragma once
// Finds the board square under a window position with GL selection.

// Returns 1 and sets (row, col) to the nearest square under window position
// (x, y), y counted from the bottom; returns 0 and leaves them when none is there.
int selectBoard(int x, int y, int& row, int& col);

#include "math/vec.h"

// The point `height` above the board's plane under window position (x, y), y
// counted from the bottom; false when the pointer's ray never meets that plane.
bool pointAboveBoard(int x, int y, float height, Vec3<float>& at);
