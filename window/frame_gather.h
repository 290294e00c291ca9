#pragma once
// The frame the window shows, gathered from the game and the view state.
#include "render/frame.h"

// The destinations client 0 was told for the selected square; none when
// nothing is selected or the last answer was for another square.
Destinations selectedDestinations();

// Everything but the move in flight, which advanceMoveAnimation gives; reads
// the state and changes nothing.
FrameView gatherFrame();
