#pragma once
// The frame the window shows, gathered from the game and the view state.
#include "render/frame.h"

// Everything but the move in flight, which advanceMoveAnimation gives; reads
// the state and changes nothing.
FrameView gatherFrame();
