/*
 * Sets up the fixed-function lighting: the switches and light-model settings that hold from frame
 * to frame, and for one light at a time the values sent again with each call.
 */
#include "render/lighting.h"

namespace {

const GLfloat LIGHT_DIFFUSE[4] = {0.7f, 0.7f, 0.7f, 1};
// A light at distance d contributes in proportion to 1 / (0.2 + d^2).
constexpr GLfloat CONSTANT_ATTENUATION = 0.2f;
// At distance 1 a light gives 1 / 1.2, about 0.83 of its strength; at distance 2, 1 / 4.2, about
// 0.24.
constexpr GLfloat QUADRATIC_ATTENUATION = 1.0f;

}  // namespace

const GLfloat LIGHT0_AMBIENT[4] = {0.1f, 0.1f, 0.1f, 1};

void setupLighting() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    const GLfloat black[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
}

void setLight(GLenum light, const Vec3<float>& pos, const GLfloat* ambient) {
    glEnable(light);
    if (ambient) glLightfv(light, GL_AMBIENT, ambient);
    const GLfloat position[4] = {pos.x, pos.y, pos.z, 1};
    // GL transforms the position by the modelview matrix of this moment, so the camera must be
    // loaded first.
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_DIFFUSE, LIGHT_DIFFUSE);
    glLightf(light, GL_CONSTANT_ATTENUATION, CONSTANT_ATTENUATION);
    glLightf(light, GL_QUADRATIC_ATTENUATION, QUADRATIC_ATTENUATION);
}
