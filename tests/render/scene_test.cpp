// The scene as a player sees it, read back from a real GL context: picking,
// the outlines, the stencil shadows and the head-up texts.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/glu.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "window/player_camera.h"
#include "window/frame_gather.h"
#include "window/gl_resources.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "window/picking.h"
#include "window/pieceset.h"
#include "chess/rules.h"
#include "font/ffont.h"
#include "render/board.h"
#include "render/display.h"
#include "render/scene_cache.h"
#include "game/hud.h"
#include "render/pieces.h"
#include "render/shadows.h"
#include "tests/support/board_text.h"
#include "tests/support/game_scene.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_write.h"

namespace {

constexpr int SIZE = GameScene::SIZE;

class Scene : public GameScene {
protected:
    // Board, pieces and (optionally) shadows, lit as in a frame.
    std::vector<unsigned char> renderScene(bool shadows) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setupCamera(0, 0, 0);
        glEnable(GL_LIGHTING);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
            const Vec3<float>& p = light == GL_LIGHT0 ? lpos0 : lpos1;
            const GLfloat pos[4] = {p.x, p.y, p.z, 1}, diffuse[4] = {0.7f, 0.7f, 0.7f, 1};
            glEnable(light);
            glLightfv(light, GL_POSITION, pos);
            glLightfv(light, GL_DIFFUSE, diffuse);
            glLightf(light, GL_CONSTANT_ATTENUATION, 0.2f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 1.0f);
        }
        const FrameView frame = gatherFrame();
        drawBoard(frame, 0);
        drawPieces(frame);
        if (shadows) shadowVolumes(frame, lpos1);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        return gltest::readBack(0, 0, SIZE, SIZE);
    }
};

TEST_F(Scene, PickingFindsEverySquareFromBothEnds) {
    for (float turn : {0.0f, 180.0f}) {
        crot.y = turn;
        int wrong = 0;
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                double wx, wy;
                project((c + 0.5f) * 0.25f - 1, 0, (r + 0.5f) * 0.25f - 1, wx, wy);
                int row = -1, col = -1;
                // The pick region is centred one pixel below and left of the position.
                const int found = selectBoard(int(wx + 1.5), int(wy + 1.5), row, col);
                if (!found || row != r || col != c) {
                    ++wrong;
                    ADD_FAILURE() << "turn " << turn << ": square " << r << "," << c << " picked as " << row << ","
                                  << col << " (found " << found << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    int row = 7, col = 7;
    EXPECT_EQ(selectBoard(2, SIZE - 3, row, col), 0);  // the sky above the board
    EXPECT_EQ(row, 7);
}

TEST_F(Scene, SelectionAndDestinationOutlinesSitOnTheirSquares) {
    boardFromText(board, "k....... ........ ........ ........ ...p.... ........ ........ ...R...K");
    selPos[0] = 7;
    selPos[1] = 3;
    clients[0].turn = WHITE;
    clients[0].numValidMoves = 2;
    clients[0].validMoveRows[0] = 5;  // empty: dark green
    clients[0].validMoveCols[0] = 3;
    clients[0].validMoveRows[1] = 4;  // the other side's pawn: bright green
    clients[0].validMoveCols[1] = 3;
    crot.x = 90;  // straight down, so each square is a clear rectangle
    cpos.z = -2.6f;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setupCamera(0, 0, 0);
    glDisable(GL_LIGHTING);
    drawBoard(gatherFrame(), 0);
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < clients[0].numValidMoves; ++i) {
        const int r = clients[0].validMoveRows[i], c = clients[0].validMoveCols[i];
        const ChessPiece& t = board[r * 8 + c];
        if (t.kind != EMPTY && t.team != clients[0].turn)
            glColor3f(0, 1, 0);
        else
            glColor3f(0.1f, 0.5f, 0.1f);
        outlineSquare(r, c);
    }
    const auto img = gltest::readBack(0, 0, SIZE, SIZE);
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/scene_outlines.png", SIZE, SIZE, img);

    // Sample the middle of each square's left edge.
    auto edgePixel = [&](int r, int c) {
        double wx, wy;
        project(0.25f * c - 1, 0.01f, (r + 0.5f) * 0.25f - 1, wx, wy);
        return pixel(img, int(wx + 0.5), int(wy));
    };
    const unsigned char* selected = edgePixel(7, 3);
    EXPECT_GT(selected[2], selected[0] + 30) << "the selection outline is blue";
    EXPECT_GT(selected[2], selected[1] + 30);
    const unsigned char* quiet = edgePixel(5, 3);
    EXPECT_NEAR(quiet[0], 26, 8);
    EXPECT_NEAR(quiet[1], 128, 8);
    EXPECT_NEAR(quiet[2], 26, 8);
    const unsigned char* capture = edgePixel(4, 3);
    EXPECT_LT(capture[0], 10);
    EXPECT_GT(capture[1], 245);
    // A square without a destination shows no green edge.
    const unsigned char* other = edgePixel(5, 5);
    EXPECT_FALSE(other[1] > 200 && other[0] < 10);
}

TEST_F(Scene, PiecesCastShadowsFromLightOneOnly) {
    boardFromText(board, "........ ........ ........ ........ ...Q.... ........ ........ ........");
    lpos1 = Vec3<float>(-0.6f, 0.8f, 0.125f);  // left of the queen: the shadow falls to its right
    const auto lit = renderScene(false);
    const auto shadowed = renderScene(true);
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/scene_shadow_on.png", SIZE, SIZE, shadowed);
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/scene_shadow_off.png", SIZE, SIZE, lit);
    double wx, wy;
    project(0.03f, 0, 0.125f, wx, wy);  // on the board to the queen's right
    const int x = int(wx), y = int(wy);
    EXPECT_LT(brightness(shadowed, x, y), brightness(lit, x, y) * 0.85) << "darkened beside the piece";
    project(-0.8f, 0, -0.8f, wx, wy);  // far from the piece
    EXPECT_NEAR(brightness(shadowed, int(wx), int(wy)), brightness(lit, int(wx), int(wy)), 3);

    // In label mode the frame draws no shadows; the pieces are only names.
    drawLabels = 1;
    const auto labels = renderScene(false);
    project(0.03f, 0, 0.125f, wx, wy);
    EXPECT_GE(brightness(labels, int(wx), int(wy)), brightness(lit, int(wx), int(wy)) - 3);
}

TEST_F(Scene, LightStraightAboveCastsTheShadowUnderThePiece) {
    boardFromText(board, "........ ........ ........ ........ ...R.... ........ ........ ........");
    lpos1 = Vec3<float>(-0.125f, 1.5f, 0.125f);  // right above the rook's square centre
    crot.x = 90;                                  // look straight down
    const auto lit = renderScene(false);
    const auto shadowed = renderScene(true);
    double wx, wy;
    // Just past the rook's foot on each side the board stays lit...
    for (float dx : {-0.12f, 0.12f}) {
        project(-0.125f + dx, 0, 0.125f, wx, wy);
        EXPECT_NEAR(brightness(shadowed, int(wx), int(wy)), brightness(lit, int(wx), int(wy)), 3) << dx;
    }
    // ...and where the volume lies under the piece's widest part but outside its
    // foot (seen from above) nothing is visible but the piece itself.
    int darkened = 0;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) darkened += brightness(shadowed, x, y) + 3 < brightness(lit, x, y);
    project(-0.125f, 0, 0.125f, wx, wy);
    EXPECT_LT(darkened, SIZE * SIZE / 50) << "only pixels right under the piece may darken";
}

// A still scene is shown from its kept picture from the third frame on, the
// same to the pixel; the head-up texts stay live over it, and any change of
// the scene draws it anew.
TEST_F(Scene, AStillSceneIsShownFromItsKeptPicture) {
    SceneCache cache;
    FrameView frame = gatherFrame();
    std::strcpy(frame.texts.status, "Anna (white's) turn");
    auto frameImage = [&] {
        drawFrame(frame, cache);
        return gltest::readBack(0, 0, SIZE, SIZE);
    };
    const auto drawn = frameImage();
    frameImage();  // drawn again, and kept
    EXPECT_EQ(frameImage(), drawn);
    EXPECT_TRUE(cache.showKept(frame));

    std::strcpy(frame.texts.status, "Ben (black's) turn");
    EXPECT_NE(frameImage(), drawn) << "the head-up texts are drawn over the kept picture";
    EXPECT_TRUE(cache.showKept(frame)) << "texts are not part of the scene";

    selPos[0] = 6;
    selPos[1] = 4;
    frame = gatherFrame();
    EXPECT_FALSE(cache.showKept(frame)) << "a new selection is a new scene";
    lpos1.x += 0.5f;
    frame = gatherFrame();
    EXPECT_FALSE(cache.showKept(frame)) << "so is a light that moved";
}

TEST(HeadUp, StatusClockAndPingTexts) {
    ChessClient c;
    char text[256];
    formatStatusLine(c, text, sizeof text);
    EXPECT_STREQ(text, "Not connected");
    c.awaitingJoin = 1;
    formatStatusLine(c, text, sizeof text);
    EXPECT_STREQ(text, "Awaiting connection...");
    c.joined = 1;
    std::strcpy(c.name, "Anna");
    std::strcpy(c.opponentName, "Ben");
    c.team = BLACK;
    c.turn = WHITE;
    formatStatusLine(c, text, sizeof text);
    EXPECT_STREQ(text, "Ben (white's) turn");
    c.turn = BLACK;
    formatStatusLine(c, text, sizeof text);
    EXPECT_STREQ(text, "Anna (black's) turn");

    const timeval now{1000, 500000};
    formatClock(timeval{1002, 840000}, now, text, sizeof text);
    EXPECT_STREQ(text, "Time: 2.3");
    formatClock(timeval{999, 0}, now, text, sizeof text);
    EXPECT_STREQ(text, "Time: 0.0");
    formatPing(0.0123, text, sizeof text);
    EXPECT_STREQ(text, "Ping:   12");
}

}  // namespace
