// Vertex normals, weighted by corner angle or by triangle area, and removal
// of the vertices no triangle uses (the survivors are renumbered in order).
#include <cmath>
#include <vector>

#include "mesh/defmesh.h"

namespace {

// Leaves room for float rounding, which can put a normalized vector slightly above length 1.
constexpr double MAX_NORMAL_LENGTH = 1.0001;

struct Corners {
    int a, b, c;
};

// Needs a triangle with an edge; callers skip empty records first.
Corners cornersOf(const Tri& t) {
    return {t.edge->vertex, t.edge->next->vertex, t.edge->next->next->vertex};
}

bool finite(const Vec3<float>& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Clears the normals and adds each triangle's share to its three corners;
// `weigh` turns the corner positions into the three shares. Returns which
// vertices a triangle uses.
template <class Weigh>
std::vector<unsigned char> sumCornerNormals(DefMesh& m, Weigh weigh) {
    // One flag per vertex; finishNormals later removes those still 0.
    std::vector<unsigned char> used(m.nvert > 0 ? m.nvert : 0, 0);
    for (int i = 0; i < m.nvert; ++i) m.normals[i] = Vec3<float>();
    for (int t = 0; t < m.ntri; ++t) {
        if (!m.tris[t].edge) continue;
        const Corners k = cornersOf(m.tris[t]);
        Vec3<float> share[3];
        weigh(m.verts[k.a], m.verts[k.b], m.verts[k.c], share);
        m.normals[k.a] += share[0];
        m.normals[k.b] += share[1];
        m.normals[k.c] += share[2];
        used[k.a] = used[k.b] = used[k.c] = 1;
    }
    return used;
}

}  // namespace

void DefMesh::initNormals() {
    printDebug("initing Normals\n");
    const std::vector<unsigned char> used = sumCornerNormals(
        *this, [](const Vec3<float>& A, const Vec3<float>& B, const Vec3<float>& C, Vec3<float> (&out)[3]) {
            // Unit length, so the triangle's size has no influence and only the corner angles
            // weigh. Cutting a flat face differently then leaves the normal alone: two 45 degree
            // corners add up to the same as one of 90.
            const Vec3<float> n = (B - A).cross(C - A).normalized();
            const float alpha = std::acos((B - A).normalized().dot((C - A).normalized()));
            const float beta = std::acos((A - B).normalized().dot((C - B).normalized()));
            // The angles of a triangle sum to pi, which saves a third acos. A right angle at A
            // with equal legs gives pi/2, pi/4 and pi/4.
            const float gamma = float(PI) - alpha - beta;
            out[0] = n * alpha;
            out[1] = n * beta;
            out[2] = n * gamma;
        });
    finishNormals(used.data());
}

void DefMesh::initNormalsWeighted() {
    printDebug("initing Normals\n");
    const std::vector<unsigned char> used = sumCornerNormals(
        *this, [](const Vec3<float>& A, const Vec3<float>& B, const Vec3<float>& C, Vec3<float> (&out)[3]) {
            const double ab = (B - A).length(), ac = (C - A).length(), bc = (C - B).length();
            const double s = (ab + ac + bc) / 2;
            // Heron's formula from the side lengths: sides 3, 4 and 5 give s = 6 and sqrt(6 * 3 *
            // 2 * 1) = 6. All three corners get this same weight, so large triangles dominate.
            const float area = float(std::sqrt(s * (s - ab) * (s - ac) * (s - bc)));
            out[0] = out[1] = out[2] = (B - A).cross(C - A).normalized() * area;
        });
    finishNormals(used.data());
}

// Normalizes, drops unused vertices and renumbers the triangles' corners.
void DefMesh::finishNormals(const unsigned char* used) {
    std::vector<int> newIndex(nvert > 0 ? nvert : 0, -1);
    int kept = 0;
    for (int i = 0; i < nvert; ++i) {
        normals[i].normalize();
        if (!used[i]) continue;
        const double len = normals[i].length();
        // NaN needs its own test because it compares false with any limit. Such normals become
        // zero.
        if (std::isnan(len) || std::isinf(len) || len > MAX_NORMAL_LENGTH) normals[i] = Vec3<float>();
        if (!finite(verts[i])) printDebug("point is nan or inf \n");
        // Compacts in place: kept never exceeds i, so no unread entry is overwritten. Flags 1 0 1
        // 1 give the new indices 0, -1, 1, 2 and nvert 3.
        verts[kept] = verts[i];
        normals[kept] = normals[i];
        newIndex[i] = kept++;
    }
    for (int t = 0; t < ntri; ++t) {
        HalfEdge* h = tris[t].edge;
        // Corners never meet a -1, since every vertex of a triangle was flagged as used. Texture
        // coordinates and colours are stored by corner slot and need no renumbering.
        for (int k = 0; k < 3 && h; ++k, h = h->next) h->vertex = newIndex[h->vertex];
    }
    nvert = kept;
    printDebug("done initing normals\n");
}
