/*
 * Loads small OBJ meshes and checks how the loader pairs each half-edge with the opposite one of
 * the neighbouring triangle. A closed mesh loads silently, a triangle facing the wrong way is
 * reported and turned, and a mesh that still has open edges ends the program. The fatal cases
 * therefore load in a child process, whose exit status and output are compared with a table.
 */
#include <gtest/gtest.h>

#include "mesh/defmesh.h"
#include "tests/mesh/mesh_checks.h"
#include "tests/mesh/obj_files.h"

namespace {

using namespace objtest;

// Returns what the loader printed and passes its result through ok, so a test can check both.
std::string load(DefMesh& m, const std::string& name, const std::string& text, int* ok) {
    const std::string path = writeObj(name, text);
    testing::internal::CaptureStdout();
    *ok = m.loadobj(path.c_str(), 0);
    return testing::internal::GetCapturedStdout();
}

TEST(Adjacency, ClosedTetrahedronPairsEveryHalfEdgeSilently) {
    DefMesh m(0.05);
    int ok = 0;
    EXPECT_EQ(load(m, "tetra", tetra(), &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(m.ntri, 4);
    EXPECT_EQ(m.nvert, 4);
    expectClosedAndConsistent(m);
}

TEST(Adjacency, ReversedTriangleIsFlippedAndPaired) {
    DefMesh m(0.05);
    int ok = 0;
    const std::string text = std::string(TETRA_VERTS) +
                             "vt 0 0\nvt 1 0\nvt 0 1\n"
                             "f 1/1 3/2 2/3\nf 1/1 2/2 4/3\nf 1/1 4/2 3/3\nf 2/1 4/2 3/3\n";
    const std::string out = load(m, "reversed", text, &ok);
    EXPECT_TRUE(ok);
    // The reversed triangle runs its three edges in the same direction as its neighbours do, so
    // those three half-edges and the neighbours' three all lack an opposite at first.
    EXPECT_EQ(countOf(out, " has no opp ("), 6) << out;
    EXPECT_EQ(countOf(out, "found backwards facing triangle ... flipping it\n"), 1);
    // Vertices are counted from 0 here and from 1 in the OBJ text: the last face, 2 4 3, is
    // triangle 3 with vertices 1, 3, 2, and its first edge runs from 1 to 3.
    EXPECT_NE(out.find("vert 1 to 3 has no opp (1.000000,0.000000,0.000000) to "
                       "(0.000000,0.000000,1.000000) triangle:3\n"),
              std::string::npos)
        << out;
    expectClosedAndConsistent(m);
    // Corner slots 1 and 2 swapped their vertices; the coordinates stayed.
    EXPECT_EQ(corner(m, 3, 0), 1);
    EXPECT_EQ(corner(m, 3, 1), 2);
    EXPECT_EQ(corner(m, 3, 2), 3);
    EXPECT_EQ(m.tris[3].tc[1], Vec2<float>(1, 0));
    EXPECT_EQ(m.tris[3].tc[2], Vec2<float>(0, 1));
}

struct FatalCase {
    const char* name;
    const char* obj;
    // Compared with the end of the output only, since the reports of single edges come before it.
    const char* lastLines;
    // Reports printed during loading; this can exceed the number of edges still open at the end,
    // as with 12 against 6 in one case.
    int openReports;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class MeshNotClosed : public ::testing::TestWithParam<FatalCase> {};

// These end the program, so they run in a child process.
TEST_P(MeshNotClosed, EndsTheProgramWithFailure) {
    const FatalCase& c = GetParam();
    const std::string path = writeObj(c.name, c.obj);
    const ChildResult r = runInChild([&] {
        DefMesh m(0.05);
        m.loadobj(path.c_str(), 0);
    });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(countOf(r.out, " has no opp ("), c.openReports) << r.out;
    const std::string tail(c.lastLines);
    // Without this check the subtraction below would wrap around for output shorter than the
    // expected tail.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
}

// A lone triangle has 3 open edges, and a tetrahedron without one face leaves the 3 edges around
// the hole. The doubled tetrahedron has 8 * 3 = 24 half-edges, of which 12 stay open. Three equal
// triangles give 9 half-edges with no opposite direction among them, so none can be paired.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshNotClosed,
    ::testing::Values(
        FatalCase{"SingleTriangle", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
                  "There are still 3 halfedges with no opposite \nbailing out\n", 3},
        FatalCase{"TetrahedronWithoutOneFace",
                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\n",
                  "There are still 3 halfedges with no opposite \nbailing out\n", 3},
        FatalCase{"EdgesSharedByFourTriangles", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                  "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n",
                  "There are still 12 halfedges with no opposite \nbailing out\n", 12},
        // A closed tetrahedron, two open triangles and two triangles with a
        // repeated corner that flip onto each other: the flips are counted
        // twice and match the open total, yet six half-edges stay unpaired.
        FatalCase{"FlipsCountedTwice",
                  "v 0 0 0\nv 1 0 0\nv 0 0 0\nv 0 0 1\nf 2 3 4\nf 1 3 4\nf 1 2 1\nf 1 2 1\n"
                  "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n",
                  "There are still 6 halfedges with no opposite \nbailing out\n", 12},
        FatalCase{"SameTriangleThreeTimes", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 3\nf 1 2 3\n",
                  "no idea what to do here\nbailing out\n", 9}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
