// The window's frame loop as GLUT drives it: the display callback, the timer
// tick, the mouse camera and the camera matrices. This program supplies its
// own glutSwapBuffers, glutPostRedisplay and glutTimerFunc, which the shell's
// code calls in place of the library's, so that a test can read the frame
// that was about to be shown and count the redraws and timers asked for.
#include <gtest/gtest.h>

#include <algorithm>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "window/callbacks.h"
#include "window/player_camera.h"
#include "window/frame_gather.h"
#include "game/computer_player.h"
#include "window/gl_resources.h"
#include "window/pieceset.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "chess/rules.h"
#include "font/ffont.h"
#include "render/lighting.h"
#include "tests/net/loopback.h"
#include "tests/support/board_text.h"
#include "tests/support/game_scene.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_write.h"

namespace {

std::vector<unsigned char> shownFrame;  // the back buffer at the last swap
int redrawsAsked = 0;
int timersAsked = 0;

}  // namespace

extern "C" void glutSwapBuffers() { shownFrame = gltest::readBack(0, 0, gltest::WINDOW_SIZE, gltest::WINDOW_SIZE); }
extern "C" void glutPostRedisplay() { ++redrawsAsked; }
extern "C" void glutTimerFunc(unsigned, void (*)(int), int) { ++timersAsked; }

namespace {

constexpr int SIZE = GameScene::SIZE;

class FrameLoop : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        setupLighting();
        localGame = 0;
        ai = 0;
        releaseMessage();
    }
    void TearDown() override { releaseMessage(); }
};

// A destination outline and the head-up texts lie over the shadow: the frame
// draws them after darkening what the pieces shadow.
TEST_F(FrameLoop, DisplayDrawsOutlinesAndTextsOverTheShadows) {
    boardFromText(board, "........ ........ ........ ........ ...Q.... ........ ........ ........");
    lpos1 = Vec3<float>(-0.6f, 0.8f, 0.125f);  // the queen's shadow falls to its right, over (4, 4)
    crot.x = 90;                                // straight down: squares are clear rectangles
    cpos.z = -2.6f;
    selPos[0] = 4;
    selPos[1] = 3;
    clients[0].turn = WHITE;
    clients[0].numValidMoves = 1;
    clients[0].validMoveRows[0] = 4;
    clients[0].validMoveCols[0] = 4;
    clients[0].validMovesFor = {4, 3};
    postMessage("Game on !!!!");

    drawShadows = 0;
    display();
    const auto lit = shownFrame;
    drawShadows = 1;
    display();
    const auto shadowed = shownFrame;
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/display_shadowed.png", SIZE, SIZE, shadowed);

    double wx, wy;
    project(0.1f, 0, 0.125f, wx, wy);  // inside square (4, 4), in the shadow
    EXPECT_LT(brightness(shadowed, int(wx), int(wy)), brightness(lit, int(wx), int(wy)) * 0.85) << "no shadow there";
    project(0.25f, 0.01f, 0.125f, wx, wy);  // the far edge of (4, 4): its outline
    const unsigned char* edge = pixel(shadowed, int(wx + 0.5), int(wy));
    EXPECT_NEAR(edge[0], 26, 8);
    EXPECT_NEAR(edge[1], 128, 8);
    EXPECT_NEAR(edge[2], 26, 8);

    // The timed message crosses the board; its glyphs keep the font's white.
    int whiteGlyphPixels = 0;
    for (int y = SIZE / 2 - 8; y < SIZE / 2 + 8; ++y)
        for (int x = 0; x < SIZE / 2; ++x) whiteGlyphPixels += brightness(shadowed, x, y) >= 3 * 250;
    EXPECT_GT(whiteGlyphPixels, 10);
}

// Without a selected square no destination is outlined, even when a reply
// with destinations arrived after the selection was dropped.
TEST_F(FrameLoop, DestinationsShowOnlyWhileTheirPieceIsSelected) {
    crot.x = 90;
    cpos.z = -2.6f;
    drawShadows = 0;
    clients[0].turn = WHITE;
    clients[0].numValidMoves = 1;
    clients[0].validMoveRows[0] = 4;
    clients[0].validMoveCols[0] = 4;
    display();
    double wx, wy;
    project(0.25f, 0.01f, 0.125f, wx, wy);
    const unsigned char* edge = pixel(shownFrame, int(wx + 0.5), int(wy));
    EXPECT_FALSE(std::abs(edge[0] - 26) < 8 && std::abs(edge[1] - 128) < 8 && std::abs(edge[2] - 26) < 8);
}

// The selection outline has its own colour whatever the board image shows
// where the board's texturing ends.
TEST_F(FrameLoop, SelectionOutlineIsBlueOnAnyBoardImage) {
    GLuint red = 0;
    glGenTextures(1, &red);
    glBindTexture(GL_TEXTURE_2D, red);
    const unsigned char texel[4] = {255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const GLuint shipped = boardtex;
    boardtex = red;
    crot.x = 90;
    cpos.z = -2.6f;
    drawShadows = 0;
    selPos[0] = 2;
    selPos[1] = 5;
    display();
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/display_red_board.png", SIZE, SIZE, shownFrame);
    boardtex = shipped;
    glDeleteTextures(1, &red);
    double wx, wy;
    project(0.25f, 0.01f, -0.375f, wx, wy);  // the left edge of (2, 5)
    const unsigned char* edge = pixel(shownFrame, int(wx + 0.5), int(wy));
    EXPECT_GT(edge[2], edge[0] + 30) << int(edge[0]) << "," << int(edge[1]) << "," << int(edge[2]);
    EXPECT_GT(edge[2], edge[1] + 30);
}

// Client 0 on a connection whose server end the test plays, joined as white
// with white on turn.
class Connected : public FrameLoop {
protected:
    void SetUp() override {
        FrameLoop::SetUp();
        clients[0].sock.close();
        clients[0] = ChessClient(&board, "me", nullptr, nullptr, nullptr, nullptr);
        clients[0].sock.close();
        clients[0].sock = Socket(connectTo(server.port));
        peer = Peer(server.acceptOne());
        ASSERT_TRUE(peer.connected());
        clients[0].joined = 1;
        clients[0].team = clients[0].turn = WHITE;
        crot.x = 90;  // straight down, so each square is a clear rectangle
        cpos.z = -2.6f;
    }
    void TearDown() override {
        clients[0].sock.close();
        FrameLoop::TearDown();
    }

    // Sends the frames as the server would, then lets client 0 handle them.
    void serverSends(const std::vector<Bytes>& frames) {
        Bytes all;
        for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
        ASSERT_TRUE(peer.send(all));
        ASSERT_TRUE(waitReadable(clients[0].sock.fd, 1.0));
        clients[0].recvMessage(0.05);
    }

    // Every frame client 0 sent until the line is quiet.
    std::vector<Frame> sent() {
        std::vector<Frame> frames;
        while (!peer.quiet(0.05)) frames.push_back(peer.read());
        return frames;
    }

    // A left click on the centre of square (row, col).
    void click(int row, int col) {
        double wx, wy;
        project(squareCentreX(col), 0, squareCentreX(row), wx, wy);
        ::testing::internal::CaptureStdout();
        mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, int(wx), SIZE - 1 - int(wy), 0);
        mouseButton(GLUT_LEFT_BUTTON, GLUT_UP, int(wx), SIZE - 1 - int(wy), 0);
        ::testing::internal::GetCapturedStdout();
    }
    static float squareCentreX(int i) { return (float(i) + 0.5f) * 0.25f - 1; }

    // A left press on square (row, col) with modifiers, moved by (dx, dy)
    // pixels in steps of at most 2, then released.
    void drag(int row, int col, int modifiers, int dx, int dy) {
        double wx, wy;
        project(squareCentreX(col), 0, squareCentreX(row), wx, wy);
        const int x = int(wx), y = SIZE - 1 - int(wy);
        ::testing::internal::CaptureStdout();
        mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y, modifiers);
        const int steps = std::max(std::abs(dx), std::abs(dy)) / 2;
        for (int i = 1; i <= steps; ++i) motion(x + dx * i / steps, y + dy * i / steps);
        mouseButton(GLUT_LEFT_BUTTON, GLUT_UP, x + dx, y + dy, modifiers);
        ::testing::internal::GetCapturedStdout();
    }

    Listener server;
    Peer peer;
};

int countOfType(const std::vector<Frame>& frames, int type) {
    int n = 0;
    for (const Frame& f : frames) n += f.type == type;
    return n;
}

// The computer player's search runs on a worker thread: one tick starts it,
// a later one sends its move.
void tickThroughSearch() {
    computerPlayerTick();
    waitForComputerPlayer();
    computerPlayerTick();
}

// The computer player sends one move per turn: the reply to its move may be
// handled a tick before the board change, and must not start a second search.
TEST_F(Connected, ComputerPlayerMovesOncePerTurn) {
    ai = 1;
    computerPlayerTick();
    EXPECT_TRUE(computerPlayerThinking());
    waitForComputerPlayer();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0) << "the move waits for the timer";
    computerPlayerTick();
    auto frames = sent();
    ASSERT_EQ(countOfType(frames, CH_MOVE), 1);
    Bytes move;
    for (const Frame& f : frames)
        if (f.type == CH_MOVE) move = f.payload;

    serverSends({frame(CH_MOVE, {1})});  // accepted; the board change is still on its way
    tickThroughSearch();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0) << "a second move for the same turn";

    // The board changes and the turn passes to black and back: white moves again, once.
    serverSends({frame(CH_BOARD_CHANGED, move), frame(CH_CHANGE_TURN, {0})});
    tickThroughSearch();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0) << "black is on turn";
    serverSends({frame(CH_BOARD_CHANGED, {1, 4, 3, 4}), frame(CH_CHANGE_TURN, {1})});
    tickThroughSearch();
    tickThroughSearch();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 1);

    // A refused move is tried again.
    serverSends({frame(CH_MOVE, {0})});
    tickThroughSearch();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 1);
}

// A search whose position is gone before its move goes out is dropped: the
// board changed under it, the game ended, or the computer was switched off.
TEST_F(Connected, ComputerPlayerDropsTheMoveOfAPositionThatIsGone) {
    computerLevel = levels[4];
    ai = 1;
    computerPlayerTick();
    serverSends({frame(CH_BOARD_CHANGED, {6, 4, 4, 4})});  // white's e-pawn moved: a restored position
    waitForComputerPlayer();
    computerPlayerTick();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0) << "the move of the earlier board";
    EXPECT_FALSE(computerPlayerThinking());
    tickThroughSearch();
    auto frames = sent();
    ASSERT_EQ(countOfType(frames, CH_MOVE), 1) << "the new board is searched";
    for (const Frame& f : frames) {
        if (f.type == CH_MOVE) {
            EXPECT_FALSE(f.payload[0] == 6 && f.payload[1] == 4) << "a pawn that is gone";
        }
    }

    serverSends({frame(CH_MOVE, {0})});  // refused: white searches again
    computerPlayerTick();
    ai = 0;
    waitForComputerPlayer();
    computerPlayerTick();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0) << "switched off";

    ai = 1;
    computerPlayerTick();
    serverSends({frame(CH_GAME_OVER, {CH_DRAW})});
    waitForComputerPlayer();
    computerPlayerTick();
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0) << "the game is over";
    computerLevel = DEFAULT_LEVEL;
    ai = 0;
}

// A list of destinations that arrives after its piece was dropped or another
// was selected shows no outlines and sends no move on the next click.
TEST_F(Connected, StaleDestinationRepliesAreIgnored) {
    click(6, 4);  // white's pawn: its destinations are asked for
    auto frames = sent();
    ASSERT_EQ(countOfType(frames, CH_VALID_MOVES), 1);
    click(3, 3);  // an empty square drops the selection
    EXPECT_EQ(selPos[0], -1);
    serverSends({frame(CH_VALID_MOVES, {5, 4, 4, 4})});  // the answer for the pawn
    display();
    EXPECT_EQ(gatherFrame().destinations.count, 0);
    click(4, 4);  // where the pawn could have gone
    frames = sent();
    EXPECT_EQ(countOfType(frames, CH_MOVE), 0) << "a move from no square";

    // Select one piece, then another before the first answer: only the answer
    // for the second shows.
    click(6, 4);
    click(7, 6);  // the knight
    ASSERT_EQ(countOfType(sent(), CH_VALID_MOVES), 2);
    serverSends({frame(CH_VALID_MOVES, {5, 4, 4, 4})});
    EXPECT_EQ(gatherFrame().destinations.count, 0);
    serverSends({frame(CH_VALID_MOVES, {5, 5, 5, 7})});
    const FrameView frame = gatherFrame();
    ASSERT_EQ(frame.destinations.count, 2);
    EXPECT_EQ(frame.destinations.cols[0], 5);
    click(5, 7);
    frames = sent();
    ASSERT_EQ(countOfType(frames, CH_MOVE), 1);
    for (const Frame& f : frames) {
        if (f.type == CH_MOVE) {
            EXPECT_EQ(f.payload, (Bytes{7, 6, 5, 7}));
        }
    }
}

// Turning the camera never plays: a press with a modifier, or one that
// turns into a drag, selects nothing and sends no move, even when it starts
// on a piece or on a destination; a shaking hand's click still counts.
TEST_F(Connected, CameraDragsNeitherSelectNorMove) {
    struct Case {
        int row, col, modifiers, dx, dy;
        const char* what;
    } drags[] = {
        {6, 4, GLUT_ACTIVE_CTRL, 0, 0, "Ctrl + click on a pawn"},
        {6, 4, GLUT_ACTIVE_CTRL, 40, 0, "Ctrl + drag from a pawn"},
        {6, 4, GLUT_ACTIVE_SHIFT, 0, 0, "Shift + click on a pawn"},
        {5, 4, 0, 0, 30, "plain drag from an empty square"},
        {1, 4, 0, 0, 30, "plain drag from the opponent's pawn"},
    };
    for (const Case& c : drags) {
        drag(c.row, c.col, c.modifiers, c.dx, c.dy);
        EXPECT_EQ(selPos[0], -1) << c.what;
        EXPECT_EQ(countOfType(sent(), CH_VALID_MOVES), 0) << c.what;
    }
    drag(6, 4, 0, 2, 1);
    EXPECT_EQ(selPos[0], 6) << "a click that shook by a pixel or two";
    ASSERT_EQ(countOfType(sent(), CH_VALID_MOVES), 1);
    serverSends({frame(CH_VALID_MOVES, {5, 4, 4, 4})});
    drag(4, 4, GLUT_ACTIVE_CTRL, -40, 0);
    drag(5, 4, 0, 30, 0);
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0) << "a drag that starts on a destination";
    EXPECT_EQ(selPos[0], 6) << "the selection stays";
}

// A plain drag from a piece of one's own lifts it (its moves are asked for);
// dropped where it cannot go, it goes back and nothing is played.
TEST_F(Connected, AnOwnPieceDraggedToNoDestinationPlaysNothing) {
    drag(6, 4, 0, 0, 30);
    std::vector<Frame> frames = sent();
    EXPECT_EQ(countOfType(frames, CH_VALID_MOVES), 1);
    EXPECT_EQ(countOfType(frames, CH_MOVE), 0);
    EXPECT_EQ(draggedPiece().active, 0) << "the piece is back on its square";
}

// Another piece of one's own side switches the selection; the selected piece
// clicked again drops it.
TEST_F(Connected, ClickingAnotherOwnPieceSwitchesTheSelection) {
    click(6, 4);
    serverSends({frame(CH_VALID_MOVES, {5, 4, 4, 4})});
    ASSERT_EQ(countOfType(sent(), CH_VALID_MOVES), 1);
    click(7, 6);  // the knight
    EXPECT_EQ(selPos[0], 7);
    EXPECT_EQ(selPos[1], 6);
    auto frames = sent();
    EXPECT_EQ(countOfType(frames, CH_MOVE), 0);
    EXPECT_EQ(countOfType(frames, CH_VALID_MOVES), 1);
    serverSends({frame(CH_VALID_MOVES, {5, 5, 5, 7})});
    click(7, 6);
    EXPECT_EQ(selPos[0], -1);
    EXPECT_EQ(countOfType(sent(), CH_MOVE), 0);
}

// A tick polls, asks for its next tick, and redraws every third time; a
// joined player in a networked game pings every tenth tick.
TEST_F(FrameLoop, TimerPingsEveryTenthTickWhenJoinedAndRedrawsEveryThird) {
    Listener server;
    clients[0].sock.close();
    clients[0].sock = Socket(connectTo(server.port));
    Peer peer(server.acceptOne());
    ASSERT_TRUE(peer.connected());
    for (int joined : {0, 1}) {
        clients[0].joined = joined;
        redrawsAsked = timersAsked = 0;
        for (int i = 0; i < 30; ++i) redisplay_func(0);
        EXPECT_EQ(timersAsked, 30);
        EXPECT_EQ(redrawsAsked, 10);
        int pings = 0;
        while (!peer.quiet(0.05)) pings += peer.read().type == CH_PING;
        EXPECT_EQ(pings, joined ? 3 : 0) << "joined " << joined;
    }
    // Both players of a local game are on this machine: nothing to time.
    localGame = 1;
    for (int i = 0; i < 30; ++i) redisplay_func(0);
    EXPECT_TRUE(peer.quiet(0.05));
    clients[0].sock.close();
}

// Dragging with a modifier held turns (Ctrl + left), zooms (Ctrl + middle) or
// pans (Shift + middle) the camera by a tenth of the travel in pixels.
TEST_F(FrameLoop, MouseTurnsZoomsAndPansTheCameraByModifier) {
    struct Case {
        int button;
        int modifiers;
        Vec3<float> rot;  // after a drag of (+20, +30) pixels from the start
        Vec3<float> pos;
    };
    const Vec3<float> rot0(40, 0, 0), pos0(0, 0, -2.5f);
    const Case cases[] = {
        {GLUT_LEFT_BUTTON, GLUT_ACTIVE_CTRL, Vec3<float>(43, 2, 0), pos0},
        {GLUT_MIDDLE_BUTTON, GLUT_ACTIVE_CTRL, rot0, Vec3<float>(0, 0, -2.8f)},
        {GLUT_MIDDLE_BUTTON, GLUT_ACTIVE_SHIFT, rot0, Vec3<float>(0.2f, 0.3f, -2.5f)},
        {GLUT_MIDDLE_BUTTON, 0, rot0, pos0},
        {GLUT_RIGHT_BUTTON, GLUT_ACTIVE_SHIFT, rot0, pos0},
    };
    for (const Case& c : cases) {
        crot = rot0;
        cpos = pos0;
        ::testing::internal::CaptureStdout();
        mouseButton(c.button, GLUT_DOWN, 2, 2, c.modifiers);
        motion(12, 17);
        motion(22, 32);
        mouseButton(c.button, GLUT_UP, 22, 32, c.modifiers);
        motion(80, 80);  // no button held: nothing moves
        ::testing::internal::GetCapturedStdout();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(crot[i], c.rot[i], 1e-4) << "button " << c.button << " modifiers " << c.modifiers;
            EXPECT_NEAR(cpos[i], c.pos[i], 1e-4) << "button " << c.button << " modifiers " << c.modifiers;
        }
    }
    // Ctrl + right places light 1 over the board where the mouse is.
    mouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, SIZE / 2, SIZE / 2, GLUT_ACTIVE_CTRL);
    ::testing::internal::CaptureStdout();
    motion(SIZE, SIZE / 4);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "2.000000 -1.000000\n");
    EXPECT_EQ(lpos1, Vec3<float>(2, 1.2f, -1));
}

// The camera: a perspective of 50 degrees over the window's aspect from 0.1 to
// 20, then the translation and the turns about z, x and y in that order.
TEST_F(FrameLoop, CameraMatricesMatchAHandComputedView) {
    ww = 640;
    wh = 480;
    cpos = Vec3<float>(0.5f, -0.25f, -2.5f);
    crot = Vec3<float>(40, 30, 10);
    setupCamera(0, 0, 0);
    double projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);

    const double f = 1 / std::tan(25 * PI / 180), aspect = 640.0 / 480.0, n = 0.1, far = 20;
    const double expectedProjection[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), -1,
                                           0,          0, 2 * far * n / (n - far), 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(projection[i], expectedProjection[i], 1e-5) << i;

    // Column-major products of T * Rz * Rx * Ry.
    auto multiply = [](const double (&a)[16], const double (&b)[16], double (&out)[16]) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                out[c * 4 + r] = 0;
                for (int k = 0; k < 4; ++k) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
            }
    };
    const double z = 10 * PI / 180, x = 40 * PI / 180, y = 30 * PI / 180;
    const double translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, -0.25, -2.5, 1};
    const double turnZ[16] = {std::cos(z), std::sin(z), 0, 0, -std::sin(z), std::cos(z), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double turnX[16] = {1, 0, 0, 0, 0, std::cos(x), std::sin(x), 0, 0, -std::sin(x), std::cos(x), 0, 0, 0, 0, 1};
    const double turnY[16] = {std::cos(y), 0, -std::sin(y), 0, 0, 1, 0, 0, std::sin(y), 0, std::cos(y), 0, 0, 0, 0, 1};
    double tz[16], tzx[16], expected[16];
    multiply(translate, turnZ, tz);
    multiply(tz, turnX, tzx);
    multiply(tzx, turnY, expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(modelview[i], expected[i], 1e-5) << i;
}

}  // namespace
