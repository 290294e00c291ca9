#include "game/view_state.h"

#include <algorithm>

#include "render/frame.h"

int selPos[2] = {-1, -1};
Vec3<float> cpos(0, 0, -2.5f);
Vec3<float> crot(40, 0, 0);
double rotating = 0;
double rotyorig = 0;
int ww = 640, wh = 480;

namespace {

// Head-up units per 240 pixels: 1 in a window at least as large as the
// reference, less in a smaller one, which then shows the whole frame shrunk
// evenly rather than a part of it.
float hudScale() {
    const float fit = std::min(float(ww) / HUD_REFERENCE_WIDTH, float(wh) / HUD_REFERENCE_HEIGHT);
    return std::min(1.0f, fit);
}

}  // namespace

float hudExtentX() { return float(ww) / HUD_REFERENCE_WIDTH / hudScale(); }
float hudExtentY() { return float(wh) / HUD_REFERENCE_HEIGHT / hudScale(); }

int drawShadows = 1;
int drawLabels = 0;
int drawCoordinates = 1;
int drawSpec = 0;
int drawOptions = 0;
int drawMoves = 0;

int typing = 0;
int chatlen = 0;
char chatBuffer[CHAT_BUFFER_SIZE] = "";

Vec3<float> lpos1(0, 1, 0);
Vec3<float> lpos0(0, 1, 0);
