#include "window/player_camera.h"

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
