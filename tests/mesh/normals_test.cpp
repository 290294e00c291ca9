#include <gtest/gtest.h>

#include <cmath>

#include "mesh/defmesh.h"
#include "tests/mesh/obj_files.h"

namespace {

using namespace objtest;

void loadTetra(DefMesh& m) {
    const std::string path = writeObj("tetra", tetra());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.loadobj(path.c_str(), 0));
    testing::internal::GetCapturedStdout();
}

void expectNear(const Vec3<float>& got, Vec3<float> want) {
    want.normalize();
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
}

const float s = float(1 / std::sqrt(3.0));
const double PI = 3.141592653589793;

TEST(Normals, AngleWeighted) {
    DefMesh m(0.05);
    loadTetra(m);
    // At the origin three right angles; at (1,0,0) two of 45 degrees on the
    // axis planes and one of 60 degrees on the slanted face.
    expectNear(m.normals[0], Vec3<float>(-1, -1, -1));
    const float q = float(PI / 4), t = float(PI / 3);
    expectNear(m.normals[1], Vec3<float>(t * s, t * s - q, t * s - q));
    for (int i = 0; i < m.nvert; ++i) EXPECT_NEAR(m.normals[i].length(), 1.0, 1e-6);
}

TEST(Normals, AreaWeighted) {
    DefMesh m(0.05);
    loadTetra(m);
    m.initNormalsWeighted();
    // The axis faces have area 1/2, the slanted one sqrt(3)/2: at (1,0,0) the
    // y and z parts cancel.
    expectNear(m.normals[0], Vec3<float>(-1, -1, -1));
    expectNear(m.normals[1], Vec3<float>(1, 0, 0));
    expectNear(m.normals[3], Vec3<float>(0, 0, 1));
}

TEST(Normals, DegenerateTriangleGivesZeroNotFailure) {
    DefMesh m(0.05);
    loadTetra(m);
    // Collapse the tetrahedron onto a line: every normal is undefined.
    m.verts[2] = Vec3<float>(2, 0, 0);
    m.verts[3] = Vec3<float>(3, 0, 0);
    m.initNormals();
    for (int i = 0; i < m.nvert; ++i) EXPECT_EQ(m.normals[i], Vec3<float>()) << i;
    m.initNormalsWeighted();
    for (int i = 0; i < m.nvert; ++i) EXPECT_EQ(m.normals[i], Vec3<float>()) << i;
}

TEST(Normals, NonFinitePositionsDoNotBreakTheMesh) {
    DefMesh m(0.05);
    const std::string path = writeObj("nan", "v nan 0 0\nv 1 0 0\nv 0 inf 0\nv 0 0 1\n" +
                                                 std::string(TETRA_FACES));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.loadobj(path.c_str(), 1));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.nvert, 4);
    for (int i = 0; i < m.nvert; ++i) EXPECT_FALSE(std::isnan(m.normals[i].length())) << i;
}

}  // namespace
