#include "mesh/simplify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace {

// A closed latitude-longitude sphere, wound counter-clockwise seen from
// outside, textured like a lathe: u runs round the axis, so the corners of
// the first meridian appear twice, with u = 0 and u = 1 (a texture seam).
IndexedTriangles uvSphere(int slices, int stacks) {
    IndexedTriangles m;
    auto add = [&](double theta, double phi, double u, double v) {
        const Vec3<float> p(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                            float(std::sin(theta) * std::sin(phi)));
        m.vertices.push_back({p, p, Vec2<float>(float(u), float(v))});
        return unsigned(m.vertices.size() - 1);
    };
    const unsigned top = add(0, 0, 0.5, 1), bottom = add(PI, 0, 0.5, 0);
    std::vector<std::vector<unsigned>> ring(size_t(stacks - 1));
    for (int i = 1; i < stacks; ++i)
        for (int j = 0; j <= slices; ++j)
            ring[size_t(i - 1)].push_back(
                add(PI * i / stacks, 2 * PI * (j % slices) / slices, double(j) / slices, 1 - double(i) / stacks));
    auto tri = [&](unsigned a, unsigned b, unsigned c) { m.indices.insert(m.indices.end(), {a, b, c}); };
    for (int j = 0; j < slices; ++j) {
        tri(top, ring[0][size_t(j + 1)], ring[0][size_t(j)]);
        tri(bottom, ring.back()[size_t(j)], ring.back()[size_t(j + 1)]);
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            tri(ring[i][size_t(j)], ring[i][size_t(j + 1)], ring[i + 1][size_t(j)]);
            tri(ring[i][size_t(j + 1)], ring[i + 1][size_t(j + 1)], ring[i + 1][size_t(j)]);
        }
    }
    return m;
}

using Key = std::tuple<float, float, float>;
Key keyOf(const Vec3<float>& p) { return {p.x, p.y, p.z}; }

// Every edge between positions is used once in each direction: closed, and
// wound the same way throughout.
void expectClosedAndConsistent(const IndexedTriangles& m) {
    std::map<std::pair<Key, Key>, int> directed;
    for (size_t i = 0; i < m.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const Key a = keyOf(m.vertices[m.indices[i + size_t(k)]].position);
            const Key b = keyOf(m.vertices[m.indices[i + size_t((k + 1) % 3)]].position);
            ASSERT_NE(a, b) << "a triangle lost an edge";
            ++directed[{a, b}];
        }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    }
}

TEST(Simplify, CoarseSphereIsClosedKeepsItsCornersAndItsSeam) {
    const IndexedTriangles full = uvSphere(40, 24);
    const size_t fullTriangles = full.indices.size() / 3;
    const IndexedTriangles coarse = simplifyTriangles(full, fullTriangles * 3 / 10);
    const size_t coarseTriangles = coarse.indices.size() / 3;
    EXPECT_LE(coarseTriangles, fullTriangles * 3 / 10);
    EXPECT_GT(coarseTriangles, 20u);
    expectClosedAndConsistent(coarse);

    // Only original corners, unchanged.
    std::set<std::tuple<Key, float, float>> original;
    for (const MeshVertex& v : full.vertices) original.insert({keyOf(v.position), v.texCoord.x, v.texCoord.y});
    for (const MeshVertex& v : coarse.vertices) {
        EXPECT_EQ(original.count({keyOf(v.position), v.texCoord.x, v.texCoord.y}), 1u);
        EXPECT_EQ(v.normal, v.position);  // the sphere's normals came along with their corners
    }
    // The seam's positions all stay, with both their texture coordinates.
    int seamCorners = 0;
    for (const MeshVertex& v : coarse.vertices)
        if (v.texCoord.x == 0.0f || v.texCoord.x == 1.0f) ++seamCorners;
    EXPECT_EQ(seamCorners, 2 * 23);
    // Still the same sphere, roughly: the enclosed volume keeps its sign and most of its size.
    const double before = signedVolume(full), after = signedVolume(coarse);
    EXPECT_GT(after, 0.8 * before);
    EXPECT_LT(after, 1.05 * before);
}

TEST(Simplify, NothingToDoGivesTheMeshBack) {
    const IndexedTriangles full = uvSphere(8, 4);
    const IndexedTriangles same = simplifyTriangles(full, full.indices.size() / 3);
    EXPECT_EQ(same.indices, full.indices);
    EXPECT_EQ(same.vertices.size(), full.vertices.size());
    EXPECT_TRUE(simplifyTriangles(IndexedTriangles(), 0).indices.empty());
}

// A target below what the shape allows stops at a closed mesh rather than
// collapsing it to nothing.
TEST(Simplify, StopsBeforeTheSurfaceFoldsUp) {
    const IndexedTriangles coarse = simplifyTriangles(uvSphere(12, 8), 0);
    EXPECT_GE(coarse.indices.size() / 3, 4u);
    expectClosedAndConsistent(coarse);
    EXPECT_GT(signedVolume(coarse), 0);
}

}  // namespace
