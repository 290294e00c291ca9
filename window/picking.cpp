#include "window/picking.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>

#include "window/player_camera.h"
#include "window/frame_gather.h"
#include "render/board.h"
#include "gl/glhelpers.h"

namespace {

constexpr int SELECT_BUFFER_SIZE = 1024;

// Walks the hit records and keeps the nearest one that names a square (row and
// column); records with one name come from the selection outline. The earliest
// of equal depths wins. Records are read only as far as the buffer reaches.
bool nearestSquare(const GLuint* buffer, int hits, int& row, int& col) {
    bool found = false;
    GLuint best = 0;
    int at = 0;
    for (int h = 0; h < hits; ++h) {
        if (at + 3 > SELECT_BUFFER_SIZE) break;
        const GLuint names = buffer[at];
        const GLuint minDepth = buffer[at + 1];
        if (names > GLuint(SELECT_BUFFER_SIZE - at - 3)) break;
        if (names >= 2 && (!found || minDepth < best)) {
            found = true;
            best = minDepth;
            row = int(buffer[at + 3]);
            col = int(buffer[at + 4]);
        }
        at += 3 + int(names);
    }
    return found;
}

}  // namespace

int selectBoard(int x, int y, int& row, int& col) {
    static GLuint buffer[SELECT_BUFFER_SIZE];
    printErr("before setting select\n");
    glSelectBuffer(SELECT_BUFFER_SIZE, buffer);
    glRenderMode(GL_SELECT);
    printErr("after setting select\n");

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    setupCamera(1, x, y);
    glInitNames();
    glPushName(0);
    drawBoard(gatherFrame(), 1);
    glPopName();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (glGetError() != GL_NO_ERROR) std::printf("gl error after popping\n");

    const int hits = glRenderMode(GL_RENDER);
    if (hits <= 0) return 0;
    int r = 0, c = 0;
    if (!nearestSquare(buffer, hits, r, c)) return 0;
    row = r;
    col = c;
    return 1;
}

bool pointAboveBoard(int x, int y, float height, Vec3<float>& at) {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    setupCamera(0, 0, 0);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The pointer's ray from the near plane to the far one, cut at the height.
    GLdouble near[3], far[3];
    if (!gluUnProject(x, y, 0, model, projection, viewport, &near[0], &near[1], &near[2]) ||
        !gluUnProject(x, y, 1, model, projection, viewport, &far[0], &far[1], &far[2]))
        return false;
    const double rise = far[1] - near[1];
    if (rise == 0) return false;
    const double t = (height - near[1]) / rise;
    if (t < 0 || t > 1) return false;
    at = Vec3<float>(float(near[0] + t * (far[0] - near[0])), height, float(near[2] + t * (far[2] - near[2])));
    return true;
}
