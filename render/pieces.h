#pragma once
// Draws every piece at its square, or on its way while its move is animated,
// lit per pixel when the GPU programs are loaded; in label mode each piece is
// shown by its name on a plane that faces the viewer.
void drawPieces();

// The camera's rotation as a matrix to pass to glMultTransposeMatrixd after a
// translation, so that what follows faces the viewer. Read from the current
// modelview matrix, which must hold the camera transform only.
void billboardMatrix(double (&m)[16]);

// Per-pixel lighting for the model of (team, kind): the phong programs bound
// and its specular map on texture unit 1. The end call restores the fixed
// pipeline with unit 0 active.
void beginPerPixelLighting(int team, int kind);
void endPerPixelLighting();
