#pragma once
// The six kinds of chess piece, modelled in square units (a board square is
// 1 wide) with the foot on y = 0 and the turning axis on x = z = 0.
#include <functional>

#include "chess/board.h"
#include "data/generator/mesh_builder.h"

struct PieceModel {
    GenMesh visible;   // a few thousand triangles, with texture coordinates
    GenMesh shadow;    // a few hundred triangles, inside the visible surface
    // How much a cut detail darkens the surface maps at (u, v); null for none.
    std::function<double(double u, double v)> engraving;
};

PieceModel buildPiece(PieceKind kind);
