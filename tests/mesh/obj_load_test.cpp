/*
 * Loads small OBJ texts into a DefMesh and checks the resulting vertices, half-edges, texture
 * coordinates, array capacities and printed messages. Most tests go through load(), which writes
 * the text to a scratch file and returns both the result of loadobj and what it printed. Face
 * indices count from 1 in the files and from 0 in the mesh, so expected corners are one lower than
 * the text shows. Two parameterized suites cover the ways texture coordinates are assigned and the
 * index errors that make loadobj refuse a file while keeping the mesh it had.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "mesh/defmesh.h"
#include "tests/mesh/mesh_checks.h"
#include "tests/mesh/obj_files.h"

namespace {

using namespace objtest;

struct Loaded {
    int ok;
    std::string out;
};

// Standard output is captured just around loadobj, and ok is stored before the capture ends, so
// out holds the loader's own messages and nothing else.
Loaded load(DefMesh& m, const std::string& name, const std::string& text, int center = 0) {
    const std::string path = writeObj(name, text);
    testing::internal::CaptureStdout();
    const int ok = m.loadobj(path.c_str(), center);
    return {ok, testing::internal::GetCapturedStdout()};
}

TEST(ObjLoad, MissingFileIsSilentAndKeepsTheMesh) {
    DefMesh m(0.05);
    ASSERT_TRUE(load(m, "tetra", tetra()).ok);
    // Not through load(), which would create the file first.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m.loadobj("/nonexistent/dir/model.obj", 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m.ntri, 4);
    EXPECT_EQ(m.nvert, 4);
}

TEST(ObjLoad, FreshMeshFields) {
    DefMesh m(0.05);
    EXPECT_EQ(m.vertCapacity, 300);
    EXPECT_EQ(m.triCapacity, 100);
    EXPECT_EQ(m.ntri, 0);
    EXPECT_EQ(m.nvert, 0);
    EXPECT_EQ(m.texIndex, 0);
    EXPECT_EQ(m.tex[0], 0u);
    EXPECT_EQ(m.edgeLength, 0.05);
    // The last slot of each array: storage up to the capacity is cleared, not just the part in
    // use.
    EXPECT_EQ(m.verts[299], Vec3<float>());
    EXPECT_EQ(m.tris[99].edge, nullptr);
}

TEST(ObjLoad, QuadKeepsItsFirstThreeCornersAndOtherLinesAreIgnored) {
    DefMesh m(0.05);
    const std::string text = std::string("# comment\no object\ng group\nvn 0 0 1\ns off\nusemtl x\n") +
                             TETRA_VERTS + "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4 1\n";
    // The last face, "2 3 4 1", must become 2 3 4. Splitting the quad would add a fifth triangle,
    // and the tetrahedron would no longer close.
    const Loaded r = load(m, "quad", text);
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(m.ntri, 4);
    EXPECT_EQ(corner(m, 3, 0), 1);
    EXPECT_EQ(corner(m, 3, 1), 2);
    EXPECT_EQ(corner(m, 3, 2), 3);
    expectClosedAndConsistent(m);
}

// A face whose corners mix "v" and "v/t" keeps its vertices; texture
// coordinates are taken only from faces that give one on every corner.
TEST(ObjLoad, FaceMixingCornerFormsIsATriangleWithoutTextureCoordinates) {
    DefMesh m(0.05);
    const std::string text = std::string(TETRA_VERTS) + "vt 0.1 0.2\nvt 0.3 0.4\n" +
                             "f 1/1 3/2 2\nf 1 2/1 4\nf 1 4/2 3/1\nf 2/1 3/2 4\n";
    const Loaded r = load(m, "mixed", text);
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(r.out, "");
    // Zero-based corners in file order: "f 1/1 3/2 2" becomes {0, 2, 1}.
    const int want[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    ASSERT_EQ(m.ntri, 4);
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(corner(m, t, k), want[t][k]) << "triangle " << t << " corner " << k;
            EXPECT_EQ(m.tris[t].tc[k], Vec2<float>()) << "triangle " << t << " corner " << k;
        }
    }
    expectClosedAndConsistent(m);
}

TEST(ObjLoad, UnusedVertexIsDroppedAndFacesRenumbered) {
    DefMesh m(0.05);
    const std::string text = "v 9 9 9\n" + std::string(TETRA_VERTS) +
                             "f 2 4 3\nf 2 3 5\nf 2 5 4\nf 3 4 5\n";
    ASSERT_TRUE(load(m, "unused", text).ok);
    EXPECT_EQ(m.nvert, 4);
    EXPECT_EQ(m.verts[0], Vec3<float>(0, 0, 0));
    EXPECT_EQ(m.verts[3], Vec3<float>(0, 0, 1));
    // "f 2 4 3" is 1, 3, 2 counted from zero; dropping vertex 0 shifts that to 0, 2, 1.
    EXPECT_EQ(corner(m, 0, 0), 0);
    EXPECT_EQ(corner(m, 0, 1), 2);
    expectClosedAndConsistent(m);
}

TEST(ObjLoad, CenterMovesTheMeanToTheOrigin) {
    DefMesh m(0.05);
    ASSERT_TRUE(load(m, "tetra", tetra(), 1).ok);
    Vec3<float> sum;
    for (int i = 0; i < m.nvert; ++i) sum += m.verts[i];
    EXPECT_NEAR(sum.x, 0, 1e-6);
    EXPECT_NEAR(sum.y, 0, 1e-6);
    EXPECT_NEAR(sum.z, 0, 1e-6);
    // The mean of the four x values 0, 1, 0, 0 is 0.25, so the vertex at 1 moves to 0.75.
    EXPECT_FLOAT_EQ(m.verts[1].x, 0.75f);
}

TEST(ObjLoad, MissingCoordinatesAndShortLines) {
    DefMesh m(0.05);
    // "v 0 0" leaves z of that entry as it was (zero in a fresh mesh).
    const std::string text = "v 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n" + std::string(TETRA_FACES);
    ASSERT_TRUE(load(m, "short", text).ok);
    EXPECT_EQ(m.verts[0], Vec3<float>(0, 0, 0));
}

// One texture layout, appended to the tetrahedron's vertices. The name also becomes the test name
// and the scratch file name, so it has to be letters and digits.
struct TexCase {
    const char* name;
    const char* text;
    bool haveMessage;
    float tc3[3][2];  // expected tc of triangle 3 (faces "2 3 4")
};

// Found by GoogleTest through argument lookup; without it, a failing case would be shown as raw
// bytes.
void PrintTo(const TexCase& c, std::ostream* os) { *os << c.name; }

class TexCoords : public ::testing::TestWithParam<TexCase> {};

TEST_P(TexCoords, AssignedByFaceOrByVertexOrNotAtAll) {
    const TexCase& c = GetParam();
    DefMesh m(0.05);
    const Loaded r = load(m, c.name, std::string(TETRA_VERTS) + c.text);
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(r.out, c.haveMessage ? "have texture coords\n" : "");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m.tris[3].tc[k], Vec2<float>(c.tc3[k][0], c.tc3[k][1])) << "corner " << k;
}

// PerFace follows the indices: "2/3 3/2 4/1" takes the third, second and first vt, and the v
// missing from "vt 0.5" reads as 0. PerVertex has no indices but one vt for each of the four
// vertices, so vertex 2 takes the second vt. In the third case triangle 3 does give indices, yet
// stays at zero because faces 2 and 3 give none. Two vt lines cannot serve four vertices, so the
// last case assigns nothing. The message appears for per-face coordinates alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexCoords,
    ::testing::Values(
        TexCase{"PerFace",
                "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5\n"
                "f 1/1 3/1 2/1\nf 1/1 2/1 4/1\nf 1/1 4/1 3/1\nf 2/3 3/2 4/1\n",
                true, {{0.5f, 0}, {0.3f, 0.4f}, {0.1f, 0.2f}}},
        TexCase{"PerVertex",
                "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n" "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n",
                false, {{1, 0}, {0, 1}, {1, 1}}},
        TexCase{"PerFaceButNotOnEveryFace",
                "vt 0.1 0.2\n" "f 1/1 3/1 2/1\nf 1 2 4\nf 1 4 3\nf 2/1 3/1 4/1\n",
                false, {{0, 0}, {0, 0}, {0, 0}}},
        TexCase{"TooFewForVertices",
                "vt 1 1\nvt 1 1\n" "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n",
                false, {{0, 0}, {0, 0}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A face list that must be refused. The message is the middle of the printed line; the test adds
// the path in front and "; file not loaded" behind.
struct BadCase {
    const char* name;
    const char* text;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadIndices : public ::testing::TestWithParam<BadCase> {};

// Refused before the mesh is touched: it keeps the tetrahedron loaded first.
TEST_P(BadIndices, FileIsRefusedAndTheMeshKept) {
    const BadCase& c = GetParam();
    DefMesh m(0.05);
    ASSERT_TRUE(load(m, "tetra", tetra()).ok);
    const std::string path = writeObj(c.name, std::string(TETRA_VERTS) + c.text);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m.loadobj(path.c_str(), 0));
    const std::string out = testing::internal::GetCapturedStdout();
    // Compares the whole output, so a second message or a partial load notice would fail the test
    // too.
    EXPECT_EQ(out, path + ": " + c.message + "; file not loaded\n");
    EXPECT_EQ(m.ntri, 4);
    EXPECT_EQ(m.nvert, 4);
    expectClosedAndConsistent(m);
}

// Faces are numbered from 1 in the messages, so a bad second face is "face 2". A corner that is
// absent, as in "f 1 2", is reported as vertex 0. Indices too large for an int are clamped to
// 2147483647 or -2147483647 instead of wrapping round to a number that might look valid. Corners
// written "1//1" or "1/1/1" are refused, also as vertex 0. Texture indices count from 1 as well,
// so with one vt line both 0 and 2 are out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadIndices,
    ::testing::Values(
        BadCase{"ZeroIndex", "f 0 1 2\n", "face 1 refers to vertex 0, but there are 4"},
        BadCase{"NegativeIndex", "f 1 3 2\nf -1 2 3\n", "face 2 refers to vertex -1, but there are 4"},
        BadCase{"PastTheEnd", "f 1 2 5\n", "face 1 refers to vertex 5, but there are 4"},
        BadCase{"TwoCorners", "f 1 2\n", "face 1 refers to vertex 0, but there are 4"},
        BadCase{"HugeIndex", "f 1 2 99999999999\n",
                "face 1 refers to vertex 2147483647, but there are 4"},
        BadCase{"HugeNegative", "f -99999999999 1 2\n",
                "face 1 refers to vertex -2147483647, but there are 4"},
        BadCase{"NormalIndices", "f 1//1 2//1 3//1\n", "face 1 refers to vertex 0, but there are 4"},
        BadCase{"ThreeSlashIndices", "f 1/1/1 2/1/1 3/1/1\n",
                "face 1 refers to vertex 0, but there are 4"},
        BadCase{"TexIndexPastTheEnd", "vt 0 0\nf 1/1 3/1 2/2\n",
                "face 1 refers to texture coordinate 2, but there are 1"},
        BadCase{"TexIndexZero", "vt 0 0\nf 1/0 3/1 2/1\n",
                "face 1 refers to texture coordinate 0, but there are 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjLoad, SecondLoadReplacesContentsAndKeepsTextures) {
    DefMesh m(0.05);
    ASSERT_TRUE(load(m, "bipyramid", bipyramid(8)).ok);
    EXPECT_EQ(m.ntri, 16);
    m.tex[0] = 0;  // no GL here; the names only have to survive
    m.tex[1] = 0;
    ASSERT_TRUE(load(m, "tetra", tetra()).ok);
    EXPECT_EQ(m.ntri, 4);
    EXPECT_EQ(m.nvert, 4);
    // The bipyramid used slots 0 to 15; those past the new count must not keep pointers to its
    // half-edges.
    for (int t = 4; t < 16; ++t) EXPECT_EQ(m.tris[t].edge, nullptr);
    expectClosedAndConsistent(m);
}

// A request that fits changes nothing. Otherwise the capacity becomes 1.3 times the old one plus
// 10, rounded down: 192 gives 259.6, so 259. If that is still too small, the request itself is
// used: 259 would grow to 346, so asking for 1000 gives exactly 1000.
TEST(Capacity, GrowsByThirtyPercentPlusTen) {
    DefMesh m(0.05);
    const int vertSteps[] = {301, 400, 401, 531};
    const int vertCaps[] = {400, 400, 530, 699};
    for (int i = 0; i < 4; ++i) {
        m.ensureVert(vertSteps[i]);
        EXPECT_EQ(m.vertCapacity, vertCaps[i]);
    }
    const int triSteps[] = {100, 101, 141, 193, 1000};
    const int triCaps[] = {100, 140, 192, 259, 1000};
    for (int i = 0; i < 5; ++i) {
        m.ensureTri(triSteps[i]);
        EXPECT_EQ(m.triCapacity, triCaps[i]);
    }
    EXPECT_EQ(m.verts[698], Vec3<float>());
    EXPECT_EQ(m.tris[999].edge, nullptr);
}

TEST(Capacity, LoadingGrowsStepByStep) {
    DefMesh m(0.05);
    ASSERT_TRUE(load(m, "big", bipyramid(299)).ok);  // 301 vertices, 598 triangles
    EXPECT_EQ(m.nvert, 301);
    EXPECT_EQ(m.vertCapacity, 400);
    EXPECT_EQ(m.ntri, 598);
    // A single request for 598 would have ended at 598; reaching 606 shows that the array grew as
    // the triangles came in.
    EXPECT_EQ(m.triCapacity, 606);  // 100, 140, 192, 259, 346, 459, 606
    expectClosedAndConsistent(m);
}

TEST(Transform, TranslateAndScaleTheUsedVertices) {
    DefMesh m(0.05);
    ASSERT_TRUE(load(m, "tetra", tetra()).ok);
    m.translate(Vec3<float>(1, 2, 3));
    EXPECT_EQ(m.verts[1], Vec3<float>(2, 2, 3));
    m.scale(Vec3<float>(2, 0.5f, -1));
    // Each component has its own factor: (2, 2, 3) times (2, 0.5, -1). These values are exact in
    // float, so plain equality works.
    EXPECT_EQ(m.verts[1], Vec3<float>(4, 1, -3));
    EXPECT_EQ(m.verts[4], Vec3<float>());  // beyond nvert: untouched
}

}  // namespace
