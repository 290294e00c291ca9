#pragma once
// A piece's model drawn small and upright in a rectangle of a flat overlay
// (the promotion choice), lit as the lineup picture lights it.
#include <GL/glew.h>

// Draws the display list `model` standing in the rectangle (x0, y0) to
// (x1, y1) of the current modelview coordinates, which the current
// projection maps to the window. Leaves every GL state as it found it.
void drawPiecePortrait(GLuint model, float x0, float y0, float x1, float y1);
