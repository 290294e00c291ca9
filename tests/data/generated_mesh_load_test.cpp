// Every generated model, visible and shadow, loads through the game's mesh
// loader as it stands: closed, every half-edge paired, no triangle turned and
// no message about the mesh.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "chess/board.h"
#include "mesh/defmesh.h"

namespace {

// An open mesh would end the program; here it fails the test instead.
[[noreturn]] void throwOnExit(int status) {
    throw std::runtime_error("mesh loader ended the program with status " + std::to_string(status));
}

TEST(GeneratedMeshes, LoadClosedWithoutRepair) {
    meshExit = throwOnExit;
    struct Kind { const char* suffix; const char* log; };
    // Visible models carry a texture index per corner, shadow models none.
    const Kind files[] = {{".obj", "have texture coords\n"}, {"_shadow.obj", ""}};
    for (int t = BLACK; t <= WHITE; ++t) {
        for (int k = ROOK; k <= PAWN; ++k) {
            for (const Kind& f : files) {
                const std::string path =
                    std::string(CHESS_RUN_DIR "/models/") + teamNames[t] + chessPieceNames[k] + f.suffix;
                DefMesh mesh(0.05);
                testing::internal::CaptureStdout();
                int ok = 0;
                std::string failure;
                try {
                    ok = mesh.loadobj(path.c_str(), 1);
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                const std::string out = testing::internal::GetCapturedStdout();
                ASSERT_EQ(failure, "") << path << "\n" << out;
                EXPECT_TRUE(ok) << path;
                EXPECT_EQ(out, f.log) << path;
                EXPECT_GT(mesh.ntri, 0) << path;
                int unpaired = 0;
                for (int i = 0; i < mesh.ntri; ++i) {
                    const HalfEdge* h = mesh.tris[i].edge;
                    for (int c = 0; c < 3; ++c, h = h->next) unpaired += !h->opp || h->opp->opp != h;
                }
                EXPECT_EQ(unpaired, 0) << path;
            }
        }
    }
    meshExit = std::exit;
}

}  // namespace
