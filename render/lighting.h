#pragma once
// The game's two positional lights.
#include <GL/glew.h>

#include "math/vec.h"

// Light 0's ambient part; light 1 keeps the GL default.
extern const GLfloat LIGHT0_AMBIENT[4];

// The fixed lighting state set once at start-up: colour material for front and
// back, no global ambient, local viewer, two-sided lighting.
void setupLighting();

// Enables `light` at world position `pos` with the game's diffuse colour and
// attenuation; `ambient` may be null to leave it as it is.
void setLight(GLenum light, const Vec3<float>& pos, const GLfloat* ambient);
