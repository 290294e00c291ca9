#pragma once
// What the stencil shadow volumes need of a closed mesh, prepared once when
// it is loaded: its positions, one normal per triangle and its half-edges
// with the triangles on both sides. From these the silhouette seen from a
// light is found with three square roots per vertex and one dot product per
// side of an edge, instead of walking the half-edge structure and
// normalizing the same directions again for every edge and every pass.
#include <vector>

#include "math/vec.h"

class DefMesh;

struct ShadowCaster {
    unsigned serial = 0;  // different for every caster made, so that caches can tell them apart
    // A half-edge from `from` to `to` whose triangle is `face` and whose
    // opposite half-edge belongs to `oppFace`.
    struct Edge {
        int from, to;
        int face, oppFace;
    };
    std::vector<Vec3<float>> positions;
    // Per triangle of the mesh, turned to agree with the vertex normal of the
    // triangle's first corner, whatever its winding; zero for empty records.
    std::vector<Vec3<float>> faceNormals;
    // Every half-edge with an opposite, triangle by triangle and within a
    // triangle in corner order: the order the volume sides are drawn in.
    std::vector<Edge> edges;
};

ShadowCaster makeShadowCaster(const DefMesh& mesh);

// Silhouette edges extruded away from the light: a half-edge is on the
// silhouette when its triangle faces the light and the opposite one does not,
// seen along the mean of the unit directions from its two ends to the light.
// Appends four corners per such edge, P0, P0 - extrusion d0, P1 - extrusion d1,
// P1, in the caster's frame; `light` is in that frame too.
//
// With a floor, nothing of the volume below the plane y = floor is needed (see
// render/shadows.cpp for when that holds): a side whose two ends both go down
// from at or above the floor ends on the floor instead of running on to the
// full extrusion, and a side that starts below it and does not rise is left
// out. Without a floor (floor = nullptr) every side has the full length.
void silhouetteQuads(const ShadowCaster& caster, const Vec3<float>& light, float extrusion, const float* floor,
                     std::vector<Vec3<float>>& out);
