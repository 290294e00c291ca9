#pragma once
// The board's coordinates: the files a-h and the ranks 1-8 written on the
// board's frame, along the edge nearest the viewer and the one at the
// viewer's left, upright for the side the camera faces.
#include "render/frame.h"

// Draws the letters when frame.drawCoordinates is set.
void drawCoordinates(const FrameView& frame);
