#pragma once
// Draws every piece at its square, or on its way while its move is animated,
// lit per pixel when the frame asks for it; in label mode each piece is shown
// by its name on a plane that faces the viewer.
#include "render/frame.h"

void drawPieces(const FrameView& frame);

// The camera's rotation as a matrix to pass to glMultTransposeMatrixd after a
// translation, so that what follows faces the viewer. Read from the current
// modelview matrix, which must hold the camera transform only.
void billboardMatrix(double (&m)[16]);

// Per-pixel lighting: the phong programs bound and texturing on on texture
// unit 1, which takes each model's specular map (bindSpecularMap). The end
// call restores the fixed pipeline with unit 0 active.
void beginPerPixelLighting(const SceneResources& resources);
void bindSpecularMap(const SceneResources& resources, int team, int kind);
void endPerPixelLighting();
// Both for one model of (team, kind).
void beginPerPixelLighting(const SceneResources& resources, int team, int kind);
