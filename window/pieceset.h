#pragma once
// Loading the board texture and the piece set: per team and kind a model with
// its albedo and specular maps, compiled into a display list, and a closed
// shadow mesh that takes the model's place in `models` for the shadow pass.
// Reading the files needs no GL, so it may run beside the making of the window.
#include "config/transformations.h"
#include "mesh/defmesh.h"

// Reads modelDir's "transformations" file into `placements` (all zero first).
void loadTransformations(Placements& placements);

// Scales, moves and turns the model, halves it, recomputes its normals and
// stands it on y = 0 with its vertex mean on the vertical axis.
void shapeModel(DefMesh& mesh, const PiecePlacement& placement);

// Starts reading the piece set's files (parsing, shaping, normals, shadow
// meshes, image decoding: nothing that needs GL) on a thread of its own, so
// that this runs while the window and its GL context are being made. Uses
// modelDir, so the settings must have been read.
void startReadingPieceSet();

// The whole load, once at start-up; needs a current GL context. Takes the
// files startReadingPieceSet is reading, waiting for them, or reads them now.
void loadPieceSet();

// Paints the board and the pieces' albedo maps again in boardTheme, read anew
// from their files into the textures they already have. A file that cannot
// be read keeps its texture.
void repaintPieceSet();
// How many times the textures were repainted: the scene's picture is not the same after.
extern int themeChanges;
