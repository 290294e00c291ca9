#pragma once
// One whole frame but the widgets: camera, the two lights, board and pieces,
// light markers, shadows, the selected piece's destinations and the head-up
// texts. The caller draws the widgets on top and swaps the buffers.
#include "render/frame.h"

void drawFrame(const FrameView& frame);

// The destinations of the frame, outlined in dark green, or bright green where
// a piece of another side stands.
void drawDestinations(const FrameView& frame);

// The sphere that marks a light, as a display list made once, so that it is
// not rebuilt for every frame.
GLuint compileMarkerList();
