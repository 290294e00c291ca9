#pragma once
// Loading the board texture and the piece set: per team and kind a model with
// its albedo and specular maps, compiled into a display list, and a closed
// shadow mesh that takes the model's place in `models` for the shadow pass.
#include "config/transformations.h"
#include "mesh/defmesh.h"

// Reads modelDir's "transformations" file into `placements` (all zero first).
void loadTransformations(Placements& placements);

// Scales, moves and turns the model, halves it, recomputes its normals and
// stands it on y = 0 with its vertex mean on the vertical axis.
void shapeModel(DefMesh& mesh, const PiecePlacement& placement);

// The whole load, once at start-up; needs a current GL context.
void loadPieceSet();
