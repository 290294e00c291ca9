#include "mesh/shadow_caster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/defmesh.h"
#include "tests/mesh/obj_files.h"

namespace {

using namespace objtest;

constexpr float EXTRUSION = 100;

// A double pyramid with its ring of 8 at y = 0 and tips at y = +-1.
class Caster : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = writeObj("caster_bipyramid", bipyramid(8));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(mesh.loadobj(path.c_str(), 0));
        testing::internal::GetCapturedStdout();
        caster = makeShadowCaster(mesh);
    }
    DefMesh mesh{0.05};
    ShadowCaster caster;
};

TEST_F(Caster, HoldsEveryHalfEdgeAndOutwardFaceNormals) {
    EXPECT_EQ(caster.positions.size(), size_t(mesh.nvert));
    ASSERT_EQ(caster.faceNormals.size(), size_t(mesh.ntri));
    EXPECT_EQ(caster.edges.size(), size_t(3 * mesh.ntri));
    for (int t = 0; t < mesh.ntri; ++t) {
        const Vec3<float>& n = caster.faceNormals[size_t(t)];
        EXPECT_NEAR(n.length(), 1.0, 1e-5);
        // Outward: the tip triangles' normals point away from the middle.
        const HalfEdge* e = mesh.tris[t].edge;
        const Vec3<float> centre = (mesh.verts[e->vertex] + mesh.verts[e->next->vertex] + mesh.verts[e->next->next->vertex]) * (1.0f / 3);
        EXPECT_GT(n.dot(centre), 0) << t;
    }
    EXPECT_NE(caster.serial, makeShadowCaster(mesh).serial);
}

// Seen from straight above, the silhouette is the ring: eight sides, each
// found once. The side's far corners lie on the rays from the light through
// its near corners, 100 units on, or on the floor when there is one (a floor
// through the ring leaves sides of no length).
TEST_F(Caster, LightAboveGivesTheRingExtrudedToTheFloor) {
    const Vec3<float> light(0, 5, 0);
    struct Case {
        const char* name;
        bool hasFloor;
        float floor;
        size_t quads;
    };
    for (const Case& c : {Case{"no floor", false, 0, 8}, Case{"floor below the ring", true, -0.5f, 8},
                          Case{"floor through the ring", true, 0, 8}, Case{"floor above the ring", true, 0.5f, 0}}) {
        std::vector<Vec3<float>> out;
        silhouetteQuads(caster, light, EXTRUSION, c.hasFloor ? &c.floor : nullptr, out);
        ASSERT_EQ(out.size(), 4 * c.quads) << c.name;
        for (size_t q = 0; q < out.size(); q += 4) {
            for (int end : {0, 1}) {
                const Vec3<float>& near = out[q + (end ? 3 : 0)];
                const Vec3<float>& far = out[q + (end ? 2 : 1)];
                EXPECT_NEAR(near.y, 0, 1e-6) << c.name;  // on the ring
                const Vec3<float> toLight = (light - near).normalized();
                const Vec3<float> run = near - far;
                if (run.length() > 1e-6) {
                    EXPECT_NEAR(run.normalized().dot(toLight), 1, 1e-5) << c.name;
                }
                if (c.hasFloor) {
                    EXPECT_NEAR(far.y, c.floor, 1e-5) << c.name;
                } else {
                    EXPECT_NEAR(run.length(), EXTRUSION, 1e-3) << c.name;
                }
            }
        }
    }
}

// A light beside the ring's height lights the upper half from below the
// top: sides that go up keep their full length, whatever the floor.
TEST_F(Caster, SidesThatRiseKeepTheirFullLength) {
    const Vec3<float> light(5, -0.2f, 0);
    const float floor = -2;
    std::vector<Vec3<float>> withFloor, without;
    silhouetteQuads(caster, light, EXTRUSION, &floor, withFloor);
    silhouetteQuads(caster, light, EXTRUSION, nullptr, without);
    ASSERT_FALSE(without.empty());
    ASSERT_EQ(withFloor.size(), without.size());
    int rising = 0;
    for (size_t i = 0; i < without.size(); i += 4) {
        if (without[i + 1].y > without[i].y && without[i + 2].y > without[i + 3].y) {
            ++rising;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(withFloor[i + size_t(k)], without[i + size_t(k)]);
        }
    }
    EXPECT_GT(rising, 0);
}

}  // namespace
