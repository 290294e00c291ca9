#pragma once
// A coarser copy of a closed indexed mesh, for models seen so small that their
// full detail lands several triangles to a pixel: a software rasteriser pays
// for every triangle, whatever it covers.
//
// Greedy edge collapse by quadric error: each position carries the sum of the
// squared distances to the planes of its triangles (weighted by area), and the
// collapse whose moved end strays least from the planes around both ends goes
// first. A collapse moves one end onto the other, so no corner gets new
// attributes: the coarse mesh uses a subset of the original corners with
// their own normals and texture coordinates. A corner on a texture seam (a
// position with more than one set of texture coordinates) never moves, so
// the seams stay where the texture expects them. A collapse is refused when
// it would join the surface to itself (the ends share more than the two
// triangles of their edge) or turn a triangle over.
#include <cstddef>

#include "mesh/mesh_buffers.h"

// The triangles in their original order less those removed, until at most
// `targetTriangles` are left or no allowed collapse remains.
IndexedTriangles simplifyTriangles(const IndexedTriangles& mesh, size_t targetTriangles);
