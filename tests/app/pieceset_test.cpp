// The piece-set loader: the shaping of a model and the whole load from the run
// directory in a GL context. The transformations parser is tested in tests/config.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "window/gl_resources.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "window/pieceset.h"
#include "tests/support/gl_context.h"
#include "tests/support/scratch_dir.h"

namespace {

using V = Vec3<float>;

// A scratch model directory; modelDir points at it while the test runs.
class ModelDir : public ::testing::Test {
protected:
    std::string dir_;
    char savedModelDir_[PATH_SIZE] = {};

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = scratchDir() + "pieceset_" + info->name() + "/";
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
        std::memcpy(savedModelDir_, modelDir, PATH_SIZE);
        std::snprintf(modelDir, PATH_SIZE, "%s", dir_.c_str());
    }
    void TearDown() override { std::memcpy(modelDir, savedModelDir_, PATH_SIZE); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ + name, std::ios::binary) << text;
    }
};

PiecePlacement place(V s, V t, V r) { return {s, t, r}; }

// A closed tetrahedron with corners at the origin and on the three axes, so
// that the edges from the first corner show where the unit vectors go.
constexpr const char* AXIS_TETRA =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
    "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

// Lowest corners at y = -0.6 round a centroid at the origin: after halving the
// lowest vertex is at y = -0.3.
constexpr const char* LOW_TETRA =
    "v 1 -0.6 0\nv -1 -0.6 0\nv 0 -0.6 1.5\nv 0 1.8 -1.5\n"
    "f 1 2 3\nf 1 4 2\nf 2 4 3\nf 3 4 1\n";

struct ShapeCase {
    const char* name;
    PiecePlacement placement;
    V ex, ey, ez;  // images of the unit vectors before halving
};

TEST_F(ModelDir, ShapingScalesTurnsYThenXThenZAndHalves) {
    const float c30 = 0.8660254f;
    const std::vector<ShapeCase> cases{
        {"identity", place(V(1, 1, 1), V(), V()), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)},
        {"translation is undone by recentring", place(V(1, 1, 1), V(5, 6, 7), V()), V(1, 0, 0), V(0, 1, 0),
         V(0, 0, 1)},
        {"scale", place(V(2, 3, 4), V(), V()), V(2, 0, 0), V(0, 3, 0), V(0, 0, 4)},
        {"y by 90", place(V(1, 1, 1), V(), V(0, 90, 0)), V(0, 0, -1), V(0, 1, 0), V(1, 0, 0)},
        {"x by 90", place(V(1, 1, 1), V(), V(90, 0, 0)), V(1, 0, 0), V(0, 0, 1), V(0, -1, 0)},
        {"z by 90", place(V(1, 1, 1), V(), V(0, 0, 90)), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1)},
        {"y, then x, then z", place(V(1, 1, 1), V(), V(90, 90, 90)), V(-1, 0, 0), V(0, 0, 1), V(0, 1, 0)},
        {"y by 30", place(V(1, 1, 1), V(), V(0, 30, 0)), V(c30, 0, -0.5f), V(0, 1, 0), V(0.5f, 0, c30)},
        {"scale before turning", place(V(2, 1, 1), V(), V(0, 90, 0)), V(0, 0, -2), V(0, 1, 0), V(1, 0, 0)},
        {"no line: a single point", place(V(), V(), V(0, 90, 0)), V(), V(), V()},
    };
    write("axes.obj", AXIS_TETRA);
    for (const ShapeCase& c : cases) {
        DefMesh mesh(0.05);
        ASSERT_TRUE(mesh.loadobj((dir_ + "axes.obj").c_str(), 1));
        shapeModel(mesh, c.placement);
        ASSERT_EQ(mesh.nvert, 4) << c.name;
        const V* v = mesh.verts;
        const V want[3] = {c.ex, c.ey, c.ez};
        for (int i = 0; i < 3; ++i) {
            const V edge = v[i + 1] - v[0];
            EXPECT_NEAR(edge.x, 0.5f * want[i].x, 1e-6) << c.name << " axis " << i;
            EXPECT_NEAR(edge.y, 0.5f * want[i].y, 1e-6) << c.name << " axis " << i;
            EXPECT_NEAR(edge.z, 0.5f * want[i].z, 1e-6) << c.name << " axis " << i;
        }
    }
}

TEST_F(ModelDir, RecentringStandsTheModelOnTheBoardRoundItsVertexMean) {
    write("low.obj", LOW_TETRA);
    DefMesh mesh(0.05);
    ASSERT_TRUE(mesh.loadobj((dir_ + "low.obj").c_str(), 1));
    // The translation moves the vertex mean off the vertical axis.
    shapeModel(mesh, place(V(1, 1, 1), V(0.4f, 0, -0.2f), V()));
    const V want[4] = {V(0.5f, 0, 0), V(-0.5f, 0, 0), V(0, 0, 0.75f), V(0, 1.2f, -0.75f)};
    ASSERT_EQ(mesh.nvert, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(mesh.verts[i].x, want[i].x, 1e-6) << i;
        EXPECT_NEAR(mesh.verts[i].y, want[i].y, 1e-6) << i;
        EXPECT_NEAR(mesh.verts[i].z, want[i].z, 1e-6) << i;
    }
}

int countFaces(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind("f ", 0) == 0;
    return n;
}

// Pixels that differ from the clear colour after drawing one display list.
int coveredPixels(GLuint list) {
    glViewport(0, 0, gltest::WINDOW_SIZE, gltest::WINDOW_SIZE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.1, 0.1, -0.02, 0.18, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glCallList(list);
    glFinish();
    const std::vector<unsigned char> px = gltest::readBack(0, 0, gltest::WINDOW_SIZE, gltest::WINDOW_SIZE);
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] || px[i + 1] || px[i + 2];
    return n;
}

// The loader needs a GL context; the scratch directory serves the missing-file case.
class PieceSetLoad : public ModelDir {
protected:
    void SetUp() override {
        ModelDir::SetUp();
        gltest::ensureContext();
        gltest::clearErrors();
    }
};

TEST_F(PieceSetLoad, LoadsTheGeneratedSetFromTheRunDirectory) {
    ASSERT_EQ(chdir(CHESS_RUN_DIR), 0);
    std::snprintf(modelDir, PATH_SIZE, "models/");
    testing::internal::CaptureStdout();
    loadPieceSet();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_NE(boardtex, 0u);
    EXPECT_TRUE(glIsTexture(boardtex));
    EXPECT_EQ(out.find("no transformations file"), std::string::npos);
    size_t at = out.find("done loading transformations\n");
    ASSERT_NE(at, std::string::npos) << out;
    for (int t = 0; t < NUM_TEAMS; ++t) {
        for (int k = ROOK; k <= PAWN; ++k) {
            const std::string prefix = std::string("models/") + teamNames[t] + chessPieceNames[k];
            DefMesh& m = models[t][k];
            EXPECT_EQ(m.ntri, countFaces(prefix + "_shadow.obj")) << prefix;
            char ntri[64];
            std::snprintf(ntri, sizeof ntri, "ntri %d 0.050000\n", m.ntri);
            // The log lines of each piece come in this order, after the previous piece's.
            for (const std::string& line : {std::string("doing ") + teamNames[t] + " " + chessPieceNames[k] + "\n",
                                           "loading " + prefix + ".obj\n", std::string(ntri)}) {
                const size_t next = out.find(line, at);
                ASSERT_NE(next, std::string::npos) << line << " after " << at;
                at = next + line.size();
            }
            EXPECT_TRUE(glIsTexture(m.tex[0]) && glIsTexture(m.tex[1])) << prefix;
            EXPECT_NE(m.tex[0], m.tex[1]);
            GLint width = 0;
            glBindTexture(GL_TEXTURE_2D, m.tex[0]);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            EXPECT_EQ(width, 256) << prefix << " albedo";
            ASSERT_TRUE(glIsList(lists[t][k])) << prefix;
            EXPECT_GT(coveredPixels(lists[t][k]), 200) << prefix << ": the display list draws the model";
        }
    }
    // Every mesh was closed and consistently wound: no open edge, no turned triangle.
    EXPECT_EQ(out.find("has no opp"), std::string::npos);
    EXPECT_EQ(out.find("flipping"), std::string::npos);
}

// Missing files are reported by the readers and loading goes on; without its
// shadow file a piece keeps its shaped model for the shadow pass.
TEST_F(PieceSetLoad, MissingFilesDoNotStopTheLoad) {
    write("transformations", "whitepawn 1 1 1 0 0 0 0 0 0\n");
    write("whitepawn.obj", LOW_TETRA);
    testing::internal::CaptureStdout();
    loadPieceSet();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("doing black rook\n"), std::string::npos);
    EXPECT_NE(out.find("% reading png " + dir_ + "whitepawn_albedo.png\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ntri 4 0.050000\n"), std::string::npos);
    const DefMesh& pawn = models[WHITE][PAWN];
    ASSERT_EQ(pawn.nvert, 4);
    float lowest = 1;
    for (int i = 0; i < 4; ++i) lowest = std::min(lowest, pawn.verts[i].y);
    EXPECT_NEAR(lowest, 0, 1e-6);
    EXPECT_NEAR(pawn.verts[3].y, 1.2f, 1e-6);
    EXPECT_TRUE(glIsList(lists[WHITE][PAWN]));
}

// Reading the files on a thread while the window is made gives the set a
// load on the spot gives.
TEST_F(PieceSetLoad, ReadingAheadOnAThreadGivesTheSameSet) {
    ASSERT_EQ(chdir(CHESS_RUN_DIR), 0);
    std::snprintf(modelDir, PATH_SIZE, "models/");
    struct Shape {
        int shadowTriangles, silhouetteEdges, modelIndices;
        bool operator==(const Shape& o) const {
            return shadowTriangles == o.shadowTriangles && silhouetteEdges == o.silhouetteEdges &&
                   modelIndices == o.modelIndices;
        }
    };
    auto shapes = [] {
        std::vector<Shape> v;
        for (int t = 0; t < NUM_TEAMS; ++t)
            for (int k = ROOK; k <= PAWN; ++k)
                v.push_back({models[t][k].ntri, int(shadowCasters[t][k].edges.size()), pieceBuffers[t][k].indexCount});
        return v;
    };
    testing::internal::CaptureStdout();
    loadPieceSet();
    const std::vector<Shape> onTheSpot = shapes();
    startReadingPieceSet();
    loadPieceSet();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(shapes() == onTheSpot);
    EXPECT_GT(onTheSpot.front().modelIndices, 1000);
    for (int t = 0; t < NUM_TEAMS; ++t)
        for (int k = ROOK; k <= PAWN; ++k) EXPECT_GT(coveredPixels(lists[t][k]), 200) << t << " " << k;
}

}  // namespace
