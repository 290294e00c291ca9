/*
 * Flattens a mesh into arrays of positions, triangle normals and half-edges, then uses them to
 * build the side quads of a shadow volume for one light. makeShadowCaster walks the half-edge
 * loops once; silhouetteQuads afterwards reads those arrays and not the mesh. The indices in an
 * edge refer to the arrays of the same caster.
 */
#include "mesh/shadow_caster.h"

#include <atomic>
#include <cmath>

#include "mesh/defmesh.h"

ShadowCaster makeShadowCaster(const DefMesh& m) {
    static std::atomic<unsigned> made{0};
    ShadowCaster c;
    c.serial = ++made;
    c.positions.assign(m.verts, m.verts + (m.nvert > 0 ? m.nvert : 0));
    c.faceNormals.assign(size_t(m.ntri > 0 ? m.ntri : 0), Vec3<float>());
    for (int t = 0; t < m.ntri; ++t) {
        const HalfEdge* e = m.tris[t].edge;
        // A triangle without an edge keeps its zero normal, so face indices still match the mesh's
        // triangle numbers.
        if (!e) continue;
        const Vec3<float>& a = m.verts[e->vertex];
        const Vec3<float>& b = m.verts[e->next->vertex];
        const Vec3<float>& d = m.verts[e->next->next->vertex];
        Vec3<float> n = (b - a).cross(d - a).normalized();
        if (n.dot(m.normals[e->vertex]) < 0) n = -n;
        c.faceNormals[size_t(t)] = n;
        const HalfEdge* h = e;
        do {
            if (h->opp) c.edges.push_back(ShadowCaster::Edge{h->vertex, h->next->vertex, h->face, h->opp->face});
            h = h->next;
        } while (h != e);
    }
    return c;
}

void silhouetteQuads(const ShadowCaster& c, const Vec3<float>& light, float extrusion, const float* floor,
                     std::vector<Vec3<float>>& out) {
    // Unit directions from each vertex to the light, once per vertex.
    std::vector<Vec3<float>> toLight(c.positions.size());
    for (size_t i = 0; i < c.positions.size(); ++i) toLight[i] = (light - c.positions[i]).normalized();

    for (const ShadowCaster::Edge& e : c.edges) {
        const Vec3<float>& d0 = toLight[size_t(e.from)];
        const Vec3<float>& d1 = toLight[size_t(e.to)];
        const Vec3<float> mid = (d0 + d1).normalized();
        // Opposite half-edges get the same mid but see the two faces swapped, so at most one of
        // the pair passes and the side is not drawn twice.
        if (!(c.faceNormals[size_t(e.face)].dot(mid) >= 0 && c.faceNormals[size_t(e.oppFace)].dot(mid) < 0)) continue;
        const Vec3<float>& p0 = c.positions[size_t(e.from)];
        const Vec3<float>& p1 = c.positions[size_t(e.to)];
        float length0 = extrusion, length1 = extrusion;
        if (floor) {
            const float f = *floor;
            if (p0.y < f && p1.y < f && d0.y >= 0 && d1.y >= 0) continue;  // wholly below the floor
            // The divisions below need d.y above zero. With p0.y = 3, f = 1 and d0.y = 0.5 the
            // length is 4, ending at 3 - 0.5 * 4 = 1. An edge that crosses the floor keeps the
            // full extrusion.
            if (p0.y >= f && p1.y >= f && d0.y > 0 && d1.y > 0) {
                // Going down along -d, each end meets the floor after (y - floor) / d.y.
                length0 = std::fmin(extrusion, (p0.y - f) / d0.y);
                length1 = std::fmin(extrusion, (p1.y - f) / d1.y);
            }
        }
        out.push_back(p0);
        out.push_back(p0 - d0 * length0);
        out.push_back(p1 - d1 * length1);
        out.push_back(p1);
    }
}
