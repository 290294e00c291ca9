#pragma once
// The piece set's "transformations" file, in the model directory: per team and
// kind a scale, a translation and three angles that bring the model into shape.
// A data line is a team name joined to a kind name ("whiteknight"), then nine
// numbers: S.x S.y S.z, T.x T.y T.z, then the angles about y, x and z.
#include "chess/board.h"
#include "math/vec.h"

// Placement of one model, from the transformations file.
struct PiecePlacement {
    Vec3<float> scale;        // S
    Vec3<float> translation;  // T
    Vec3<float> rotation;     // R: degrees about x, y and z (turned y, then x, then z)
};

using Placements = PiecePlacement[NUM_TEAMS][NUM_PIECE_KINDS];

// Reads modelDir's "transformations" file (modelDir ends in its separator)
// into `placements`, all zero first; a later line for the same piece wins, and
// a line with fewer than nine numbers keeps those it has. Reports each line and
// the file's absence on standard output.
void loadTransformations(const char* modelDir, Placements& placements);
