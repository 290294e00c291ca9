#pragma once
// One whole frame but the widgets: camera, the two lights, board and pieces,
// light markers, shadows, the selected piece's destinations and the head-up
// texts. The caller draws the widgets on top and swaps the buffers.
#include "render/frame.h"
#include "render/scene_cache.h"

void drawFrame(const FrameView& frame);
// The same, showing the kept picture of the scene while it stands still.
void drawFrame(const FrameView& frame, SceneCache& cache);

// The parts of a frame: the 3-D scene, then the head-up texts in an
// orthographic frame of -1 to 1 on both axes, over the scene (its depth is
// cleared first).
void drawScene(const FrameView& frame);
void drawHeadUpTexts(const HeadUpTexts& texts);

// The destinations of the frame, outlined in dark green, or bright green where
// a piece of another side stands.
void drawDestinations(const FrameView& frame);

// The sphere that marks a light, as a display list made once, so that it is
// not rebuilt for every frame.
GLuint compileMarkerList();
