// The rectangle is found in window pixels through the matrices in force, and
// the model gets a viewport of its own there with a camera of its own: the
// overlay's flat projection never has to hold a three-dimensional model.
#include "render/piece_portrait.h"

#include <GL/glu.h>

#include <algorithm>

#include "render/lighting.h"

namespace {

// The lineup picture's lights, and a camera that sees a piece (about 0.3
// high) a little from above, filling the height of the view.
const Vec3<float> LIGHT0_POSITION(-0.6f, 0.8f, 0.8f);
const Vec3<float> LIGHT1_POSITION(0.6f, 0.8f, 0.8f);
constexpr double FIELD_OF_VIEW = 17;

// Window pixels of (x, y) in the current coordinates.
void toPixels(float x, float y, double& px, double& py) {
    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    double pz;
    gluProject(x, y, 0, model, proj, view, &px, &py, &pz);
}

}  // namespace

void drawPiecePortrait(GLuint model, float x0, float y0, float x1, float y1) {
    if (!model) return;
    double ax, ay, bx, by;
    toPixels(x0, y0, ax, ay);
    toPixels(x1, y1, bx, by);
    const GLint left = GLint(std::min(ax, bx)), bottom = GLint(std::min(ay, by));
    const GLsizei width = GLsizei(std::max(ax, bx)) - left, height = GLsizei(std::max(ay, by)) - bottom;
    if (width <= 0 || height <= 0) return;

    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_CURRENT_BIT | GL_TEXTURE_BIT);
    glViewport(left, bottom, width, height);
    glScissor(left, bottom, width, height);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, double(width) / height, 0.5, 20);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(0, 0.35, 1.15, 0, 0.15, 0, 0, 1, 0);
    glEnable(GL_LIGHTING);
    setLight(GL_LIGHT0, LIGHT0_POSITION, LIGHT0_AMBIENT);
    setLight(GL_LIGHT1, LIGHT1_POSITION, nullptr);
    glColor4f(1, 1, 1, 1);
    glCallList(model);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
