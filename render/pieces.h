#pragma once
// Draws every piece at its square, or on its way while its move is animated,
// lit per pixel when the GPU programs are loaded; in label mode each piece is
// shown by its name on a plane that faces the viewer.
void drawPieces();

// The camera's rotation as a matrix to pass to glMultTransposeMatrixd after a
// translation, so that what follows faces the viewer. Read from the current
// modelview matrix, which must hold the camera transform only.
void billboardMatrix(double (&m)[16]);
