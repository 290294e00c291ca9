// The shell's reactions that can be checked without a person: keys and the
// chat line, the camera half-turn, the move animation and the handlers' texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/animation.h"
#include "window/callbacks.h"
#include "window/gl_resources.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "game/handlers.h"
#include "game/visual_message.h"
#include "chess/rules.h"
#include "math/timestamp.h"
#include "tests/support/gl_context.h"

namespace {

// Resets the globals the shell changes.
class Shell : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        typing = chatlen = 0;
        chatBuffer[0] = '\0';
        ai = 0;
        drawShadows = 1;
        drawSpec = drawLabels = drawOptions = 0;
        crot = Vec3<float>(40, 0, 0);
        rotating = rotyorig = 0;
        lpos1 = Vec3<float>(0, 1, 0);
        clients[0] = ChessClient();
        releaseMessage();
    }
    void TearDown() override { releaseMessage(); }

    std::string press(const std::string& text) {
        ::testing::internal::CaptureStdout();
        for (char c : text) keys(static_cast<unsigned char>(c), 0, 0);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(Shell, KeysToggleFlagsAndPrintTheirCode) {
    struct Case {
        char key;
        int* flag;
        int before;
    };
    const Case cases[] = {{'S', &drawShadows, 1}, {'s', &drawSpec, 0},     {'l', &drawLabels, 0},
                          {'A', &ai, 0},          {'`', &drawOptions, 0}, {'~', &drawOptions, 0}};
    for (const Case& c : cases) {
        *c.flag = c.before;
        EXPECT_EQ(press(std::string(1, c.key)), "key " + std::to_string(int(c.key)) + "\n");
        EXPECT_EQ(*c.flag, 1 - c.before) << c.key;
        press(std::string(1, c.key));
        EXPECT_EQ(*c.flag, c.before) << c.key;
    }
    // A flag holding another value counts as set: the toggle clears it.
    drawLabels = 5;
    press("l");
    EXPECT_EQ(drawLabels, 0);
}

TEST_F(Shell, TypingModeTakesEveryKeyButEnter) {
    EXPECT_EQ(press("t"), "key 116\n");
    EXPECT_EQ(typing, 1);
    EXPECT_EQ(press("SslAacgt\b\bX"), "");  // no key lines, no toggles while typing
    EXPECT_STREQ(chatBuffer, "SslAacX");
    EXPECT_EQ(chatlen, 7);
    EXPECT_EQ(drawShadows, 1);
    EXPECT_EQ(ai, 0);
    EXPECT_EQ(press("\r"), "key 13\n");  // Enter ends typing; nothing is sent while not joined
    EXPECT_EQ(typing, 0);
    EXPECT_EQ(chatlen, 0);
}

TEST_F(Shell, BackspaceOnEmptyLineAndOutsideTyping) {
    press("t\b\b");
    EXPECT_EQ(chatlen, 0);
    press("\r");
    EXPECT_EQ(press("\b"), "key 8\n");
    EXPECT_EQ(typing, 0);
}

TEST_F(Shell, FullChatLineTakesNoMoreUntilBackspace) {
    press("t");
    press(std::string(CHAT_BUFFER_SIZE + 20, 'x'));
    EXPECT_EQ(chatlen, CHAT_BUFFER_SIZE - 1);
    EXPECT_EQ(chatBuffer[CHAT_BUFFER_SIZE - 1], '\0');
    press("\by");
    EXPECT_EQ(chatlen, CHAT_BUFFER_SIZE - 1);
    EXPECT_EQ(chatBuffer[CHAT_BUFFER_SIZE - 2], 'y');
}

TEST_F(Shell, CheckKeyPrintsBothSides) {
    initBoard(board);
    EXPECT_EQ(press("c"), "key 99\nCheck, white:0  black:0\n");
    // Without a board of its own client 0 has nothing to judge.
    EXPECT_EQ(press("g"), "key 103\n");
}

TEST(HalfTurn, EasesOverOneSecondAndWraps) {
    struct Case {
        float start;
        float end;
    };
    for (const Case& c : {Case{0, 180}, Case{270, 90}, Case{180, 0}}) {
        crot.y = c.start;
        animSwapTurns();
        EXPECT_EQ(rotating, 1.0);
        stepHalfTurn(0.0);  // the angle of the time remaining before the step
        EXPECT_FLOAT_EQ(crot.y, c.start);
        stepHalfTurn(0.5);
        EXPECT_FLOAT_EQ(crot.y, c.start);  // still the angle for rotating == 1
        stepHalfTurn(0.25);
        EXPECT_NEAR(crot.y, c.start + 90, 1e-3);  // rotating was 0.5: half-way
        stepHalfTurn(0.5);  // more than is left: the turn ends at once
        EXPECT_FLOAT_EQ(crot.y, c.end);
        EXPECT_EQ(rotating, 0.0);
        stepHalfTurn(0.1);
        EXPECT_FLOAT_EQ(crot.y, c.end);
    }
}

// Starts client 0's animation as if the move began `ago` seconds ago.
void animate(int fromRow, int fromCol, int toRow, int toCol, int capturedKind, double ago) {
    ChessClient& a = clients[0];
    a.animFromRow = fromRow;
    a.animFromCol = fromCol;
    a.animToRow = toRow;
    a.animToCol = toCol;
    a.animCaptured = ChessPiece{capturedKind, BLACK, 0};
    a.animCapturedRow = toRow;
    a.animCapturedCol = toCol;
    a.animating = 1;
    const long usec = long(std::llround(ago * 1e6));
    timeval start = getTimeStamp();
    start.tv_sec -= usec / 1000000;
    start.tv_usec -= usec % 1000000;
    if (start.tv_usec < 0) {
        start.tv_usec += 1000000;
        start.tv_sec -= 1;
    }
    a.animStart = start;
}

Vec3<float> centre(int row, int col) { return {(col + 0.5f) * 0.25f - 1, 0, (row + 0.5f) * 0.25f - 1}; }

TEST(MoveAnimation, StraightMovesSlideAndKnightMovesHop) {
    lpos1 = Vec3<float>(0, 1, 0);
    // One square straight: 1/16 s at height 0.
    animate(6, 4, 5, 4, EMPTY, 0.03);
    Vec3<float> pos = centre(5, 4);
    getAnimPos(pos, 5, 4);
    EXPECT_NEAR(pos.z, centre(6, 4).z - 0.25f * 0.03f / 0.0625f, 1e-2);
    EXPECT_EQ(pos.y, 0.0f);
    animate(6, 4, 5, 4, EMPTY, 0.07);
    pos = centre(5, 4);
    getAnimPos(pos, 5, 4);
    EXPECT_EQ(pos, centre(5, 4));
    EXPECT_EQ(clients[0].animating, 0);

    // Knight move: about 0.14 s, a hop of 0.4 at half time.
    const double d = 0.25 * std::sqrt(5.0);
    animate(7, 1, 5, 2, EMPTY, 0.125 * d);  // half of its 2 * 0.125 * d seconds
    pos = centre(5, 2);
    getAnimPos(pos, 5, 2);
    EXPECT_NEAR(pos.y, 0.4, 1e-3);
    EXPECT_NEAR(pos.x, (centre(7, 1).x + centre(5, 2).x) / 2, 1e-2);
    animate(7, 1, 5, 2, EMPTY, 0.001);
    pos = centre(5, 2);
    getAnimPos(pos, 5, 2);
    EXPECT_NEAR(pos.y, 0.15, 0.01);

    // Other squares are never moved.
    pos = centre(0, 0);
    getAnimPos(pos, 0, 0);
    EXPECT_EQ(pos, centre(0, 0));
    EXPECT_EQ(lpos1, Vec3<float>(0, 1, 0));
}

TEST(MoveAnimation, CaptureTakesTwoSecondsAndSwingsLightOne) {
    animate(4, 4, 3, 3, QUEEN, 1.0);  // half-way through the two seconds
    Vec3<float> pos = centre(3, 3);
    getAnimPos(pos, 3, 3);
    EXPECT_NEAR(lpos1.x, pos.x, 1e-3);
    EXPECT_NEAR(lpos1.y, 0.5, 1e-3);
    EXPECT_NEAR(lpos1.z, pos.z, 1e-3);
    EXPECT_EQ(clients[0].animating, 1);
    lpos1 = Vec3<float>(3, 3, 3);  // moved by the player meanwhile
    animate(4, 4, 3, 3, QUEEN, 2.01);
    pos = centre(3, 3);
    getAnimPos(pos, 3, 3);
    EXPECT_EQ(clients[0].animating, 0);
    EXPECT_EQ(lpos1, Vec3<float>(0, 1, 0));
    EXPECT_EQ(pos, centre(3, 3));
}

TEST_F(Shell, HandlersPostTimedMessages) {
    ChessClient& me = clients[0];
    std::strcpy(me.opponentName, "Eve");
    me.team = WHITE;
    onConnected(&me);
    ASSERT_NE(vm, nullptr);
    EXPECT_STREQ(vm->text, "Game on !!!!");
    EXPECT_EQ(vm->duration, 2.0);
    EXPECT_EQ(vm->x, -0.8);
    EXPECT_EQ(vm->y, 0.0);
    EXPECT_EQ(rotating, 0.0);

    onCapture(&me, ChessPiece{QUEEN, BLACK, 0}, ChessPiece{PAWN, WHITE, 3});
    EXPECT_STREQ(vm->text, "you got Eve's queen");
    onCapture(&me, ChessPiece{PAWN, WHITE, 0}, ChessPiece{ROOK, BLACK, 1});
    EXPECT_STREQ(vm->text, "Eve got your pawn");
    onGameOver(&me, CH_CHECKMATE);
    EXPECT_STREQ(vm->text, "Game Over (CheckMate)");
    onGameOver(&me, CH_STALEMATE);
    EXPECT_STREQ(vm->text, "Game Over (StaleMate)");

    me.team = BLACK;
    onConnected(&me);
    EXPECT_EQ(rotating, 1.0);
}

TEST_F(Shell, TimedMessageExpiresAfterItsDuration) {
    postMessage("hello");
    expireMessage();
    ASSERT_NE(vm, nullptr);
    vm->start.tv_sec -= 3;
    expireMessage();
    EXPECT_EQ(vm, nullptr);
}

}  // namespace
