#pragma once
// Building blocks for the piece models: a triangle mesh with per-corner texture
// indices, turned profiles (surfaces of revolution), swept cross-sections and
// small spheres. Every block is a closed, consistently wound surface with shared
// vertices, so a union of blocks is closed too and smooth normals come out of
// the geometry alone.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "math/vec.h"

using V2 = Vec2<double>;
using V3 = Vec3<double>;

struct GenFace {
    std::array<int, 3> v;   // vertex indices, 0-based
    std::array<int, 3> t;   // texture-coordinate indices, 0-based
};

struct GenMesh {
    std::vector<V3> verts;
    std::vector<V2> uvs;
    std::vector<GenFace> faces;

    int addVert(const V3& p) { verts.push_back(p); return int(verts.size()) - 1; }
    int addUv(const V2& t) { uvs.push_back(t); return int(uvs.size()) - 1; }
    void addFace(int a, int b, int c, int ta, int tb, int tc) { faces.push_back({{a, b, c}, {ta, tb, tc}}); }
    // Appends another mesh; its indices are shifted past ours.
    void append(const GenMesh& other);
};

// A 2-D outline built from straight runs, curves and rounded corners. For turned
// profiles x is the radius and y the height; for swept sections any plane works.
class Outline {
public:
    // Adds a point; a corner radius above 0 rounds the corner at that point.
    void to(double x, double y, double cornerRadius = 0);
    void bezier(V2 c1, V2 c2, V2 end, int steps);
    // Arc around `center` from angle a0 to a1 (degrees), start point excluded.
    void arc(V2 center, double radius, double a0Deg, double a1Deg, int steps);
    // Points with corners rounded; `closed` treats the outline as a loop.
    std::vector<V2> points(bool closed) const;
    V2 last() const { return pts_.back().p; }

private:
    struct Node { V2 p; double radius; };
    std::vector<Node> pts_;
};

// Corner cutting that keeps a closed polygon's shape but softens its corners.
std::vector<V2> smoothLoop(const std::vector<V2>& loop, int rounds);

// Surface of revolution about the y axis. The profile runs from a point on the
// axis (bottom) to a point on the axis (top), radius in x. Texture u goes round
// the axis, v along the profile by arc length.
// Vertices: the bottom axis point, then one ring of `segments` per inner profile
// point (segment 0 at +x, going round toward -z), then the top axis point.
GenMesh lathe(const std::vector<V2>& profile, int segments);
inline int latheVertex(int profilePoint, int segment, int segments) {
    return 1 + (profilePoint - 1) * segments + ((segment % segments) + segments) % segments;
}
// Fractional profile point index that texture v falls on.
double latheProfilePosition(const std::vector<V2>& profile, double v);

// Closed tube through `rings` (all of the same length, each a closed loop),
// capped at both ends by triangulating the first and the last ring. Texture
// coordinates are the vertex positions mapped by `uvOf`.
GenMesh sweep(const std::vector<std::vector<V3>>& rings, V2 (*uvOf)(const V3&));

// Extrudes an outline in the x-y plane along z, with rounded edges:
// half-thickness `halfWidth(p)` at each outline point (keep it affine in p so
// the two faces stay flat) and edge radius `bevel` covered by `bevelSteps`
// rings per side; a bevel of 0 gives a plain prism.
GenMesh extrudeRounded(const std::vector<V2>& outline, double (*halfWidth)(const V2&), double bevel,
                       int bevelSteps, V2 (*uvOf)(const V3&));

GenMesh sphere(V3 center, double radius, int segments, int rings);

// Moves an outline's points inward by d (either turning sense).
std::vector<V2> insetLoop(const std::vector<V2>& loop, double d);
// Ear-clipping triangulation of a simple counter-clockwise polygon.
std::vector<std::array<int, 3>> triangulate(const std::vector<V2>& poly);

double signedVolume(const GenMesh& m);
// Flips the winding when the enclosed volume comes out negative.
void orientOutward(GenMesh& m);

// Writes the mesh as OBJ: "v" lines, and "vt" lines with "f v/t v/t v/t" faces
// when `withUvs`, plain "f v v v" faces otherwise. Returns false on write errors.
bool writeObj(const std::string& path, const GenMesh& m, bool withUvs, const std::vector<V3>& extraVerts = {});
