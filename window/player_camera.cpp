/*
 * Keeps no camera of its own: zoom and reset write the shared cpos and crot, which setupCamera
 * reads afresh on its next call.
 */
#include "window/player_camera.h"

#include <algorithm>
#include <cmath>

#include "game/animation.h"

#include "game/view_state.h"
#include "render/camera.h"

CameraView cameraView() {
    CameraView view;
    view.pos = cpos;
    view.rot = crot;
    view.width = ww;
    view.height = wh;
    return view;
}

void setupCamera(int pick, int x, int y) { loadCamera(cameraView(), pick, x, y); }

namespace {

constexpr float START_DISTANCE = -2.5f;  // cpos.z and crot.x of view_state's start
constexpr float START_TILT = 40.0f;
constexpr float ZOOM_STEP = 0.2f;
constexpr float NEAREST = -1.0f;  // closer cuts into the pieces
constexpr float FARTHEST = -8.0f;

}  // namespace

void zoomCamera(int steps) {
    // Depths are negative, so FARTHEST is the lower bound; one step in from -1.1 stops at -1.
    cpos.z = std::clamp(cpos.z + ZOOM_STEP * float(steps), FARTHEST, NEAREST);
}

void turnViewAround() {
    if (rotating <= 0) animSwapTurns();
}

void resetCamera() {
    rotating = 0;
    // The second fmod brings negative angles into 0 to 360: -170 becomes 190, which snaps to 180.
    const float y = std::fmod(std::fmod(crot.y, 360.0f) + 360.0f, 360.0f);
    cpos = Vec3<float>(0, 0, START_DISTANCE);
    crot = Vec3<float>(START_TILT, y >= 90 && y < 270 ? 180.0f : 0.0f, 0);
}
