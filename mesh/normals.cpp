// Vertex normals, weighted by corner angle or by triangle area, and removal
// of the vertices no triangle uses (the survivors are renumbered in order).
#include <cmath>
#include <vector>

#include "mesh/defmesh.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double MAX_NORMAL_LENGTH = 1.0001;

struct Corners {
    int a, b, c;
};

Corners cornersOf(const Tri& t) {
    return {t.edge->vertex, t.edge->next->vertex, t.edge->next->next->vertex};
}

bool finite(const Vec3<float>& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void DefMesh::initNormals() {
    printDebug("initing Normals\n");
    std::vector<unsigned char> used(nvert > 0 ? nvert : 0, 0);
    for (int i = 0; i < nvert; ++i) normals[i] = Vec3<float>();
    for (int t = 0; t < ntri; ++t) {
        if (!tris[t].edge) continue;
        const Corners k = cornersOf(tris[t]);
        const Vec3<float>& A = verts[k.a];
        const Vec3<float>& B = verts[k.b];
        const Vec3<float>& C = verts[k.c];
        const Vec3<float> n = (B - A).cross(C - A).normalized();
        const float alpha = std::acos((B - A).normalized().dot((C - A).normalized()));
        const float beta = std::acos((A - B).normalized().dot((C - B).normalized()));
        const float gamma = float(PI) - alpha - beta;
        normals[k.a] += n * alpha;
        normals[k.b] += n * beta;
        normals[k.c] += n * gamma;
        used[k.a] = used[k.b] = used[k.c] = 1;
    }
    finishNormals(used.data());
}

void DefMesh::initNormalsWeighted() {
    printDebug("initing Normals\n");
    std::vector<unsigned char> used(nvert > 0 ? nvert : 0, 0);
    for (int i = 0; i < nvert; ++i) normals[i] = Vec3<float>();
    for (int t = 0; t < ntri; ++t) {
        if (!tris[t].edge) continue;
        const Corners k = cornersOf(tris[t]);
        const Vec3<float>& A = verts[k.a];
        const Vec3<float>& B = verts[k.b];
        const Vec3<float>& C = verts[k.c];
        const double ab = (B - A).length(), ac = (C - A).length(), bc = (C - B).length();
        const double s = (ab + ac + bc) / 2;
        const float area = float(std::sqrt(s * (s - ab) * (s - ac) * (s - bc)));
        const Vec3<float> n = (B - A).cross(C - A).normalized() * area;
        normals[k.a] += n;
        normals[k.b] += n;
        normals[k.c] += n;
        used[k.a] = used[k.b] = used[k.c] = 1;
    }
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
        if (std::isnan(len) || std::isinf(len) || len > MAX_NORMAL_LENGTH) normals[i] = Vec3<float>();
        if (!finite(verts[i])) printDebug("point is nan or inf \n");
        verts[kept] = verts[i];
        normals[kept] = normals[i];
        newIndex[i] = kept++;
    }
    for (int t = 0; t < ntri; ++t) {
        HalfEdge* h = tris[t].edge;
        for (int k = 0; k < 3 && h; ++k, h = h->next) h->vertex = newIndex[h->vertex];
    }
    nvert = kept;
    printDebug("done initing normals\n");
}
