#include "render/camera.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "math/vec.h"

namespace {

constexpr double FIELD_OF_VIEW = 50;
constexpr double NEAR_PLANE = 0.1;
constexpr double FAR_PLANE = 20;
constexpr double PICK_SIZE = 3;
constexpr double REFERENCE_ASPECT = 4.0 / 3.0;  // the window the view was made for

// The vertical field of view: FIELD_OF_VIEW, widened in a window narrower
// than 4:3 so that the board keeps the width it has at 4:3 instead of being
// cut at the sides.
double verticalFieldOfView(const CameraView& view) {
    const double aspect = double(view.width) / double(view.height > 0 ? view.height : 1);
    if (aspect >= REFERENCE_ASPECT) return FIELD_OF_VIEW;
    const double halfTan = std::tan(FIELD_OF_VIEW * PI / 360) * REFERENCE_ASPECT / aspect;
    return 360 * std::atan(halfTan) / PI;
}

}  // namespace

void loadCamera(const CameraView& view, int pick, int x, int y) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (pick) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluPickMatrix(x - 1, y - 1, PICK_SIZE, PICK_SIZE, viewport);
    }
    gluPerspective(verticalFieldOfView(view), double(view.width) / double(view.height), NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(view.pos.x, view.pos.y, view.pos.z);
    glRotatef(view.rot.z, 0, 0, 1);
    glRotatef(view.rot.x, 1, 0, 0);
    glRotatef(view.rot.y, 0, 1, 0);
}

double pixelsPerUnit(const CameraView& view, double depth) {
    return double(view.height) / (2 * std::tan(verticalFieldOfView(view) * PI / 360) * depth);
}
