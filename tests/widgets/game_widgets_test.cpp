// The panels of the whole game with the start-up font: the move list's lines
// and scrolling, and the banner and the question, which show and take events
// only while they have something to say. Pictures of them in a 640 x 480
// frame are written as PNG files for a person to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/ffont.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_write.h"
#include "widgets/game_buttons.h"
#include "widgets/game_panels.h"
#include "widgets/move_list.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/question_widget.h"
#include "widgets/result_banner.h"
#include "widgets/widget_text.h"

namespace {

constexpr int W = 640, H = 480;

class GameWidgets : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        static FFont startUpFont;
        if (!startUpFont.data.object) {
            ::testing::internal::CaptureStdout();
            startUpFont = loadFont(TEST_FONT_FILE, 24, 20.0f / 480);
            ::testing::internal::GetCapturedStdout();
        }
        font = startUpFont;
    }
    void TearDown() override {
        deletePanels();
        font = FFont();
    }
};

std::vector<std::string> numberedMoves(int n) {
    std::vector<std::string> moves;
    for (int i = 0; i < n; ++i) moves.push_back("m" + std::to_string(i));
    return moves;
}

TEST_F(GameWidgets, MoveListNumbersItsLines) {
    struct Case {
        std::vector<std::string> moves;
        bool blackFirst;
        int firstNumber;
        std::vector<std::string> lines;
    } cases[] = {
        {{}, false, 1, {}},
        {{"e4"}, false, 1, {"1. e4"}},
        {{"e4", "e5", "Nf3"}, false, 1, {"1. e4 e5", "2. Nf3"}},
        {{"e5"}, true, 12, {"12... e5"}},
        {{"e5", "Nf3", "Nc6"}, true, 12, {"12... e5", "13. Nf3 Nc6"}},
    };
    MoveList list;
    for (const Case& c : cases) {
        list.setMoves(c.moves, c.blackFirst, c.firstNumber);
        std::vector<std::string> lines;
        for (int i = 0; i < list.lineCount(); ++i) lines.push_back(list.lineText(i));
        EXPECT_EQ(lines, c.lines) << (c.moves.empty() ? "no moves" : c.moves[0]);
    }
}

// The newest line stays in view until the player scrolls back; scrolling to
// the end follows again; a marked move is brought into view once.
TEST_F(GameWidgets, MoveListFollowsTheNewestMoveUnlessScrolledBack) {
    MoveList list;
    const int shown = list.visibleLines();
    ASSERT_GT(shown, 10);
    list.setMoves(numberedMoves(4 * shown));  // twice as many lines as fit
    const int lines = 2 * shown;
    EXPECT_EQ(list.firstShownLine(), lines - shown);

    list.scroll(-5);
    EXPECT_EQ(list.firstShownLine(), lines - shown - 5);
    list.setMoves(numberedMoves(4 * shown + 2));
    EXPECT_EQ(list.firstShownLine(), lines - shown - 5) << "scrolled back: stays";
    list.scroll(100);
    EXPECT_EQ(list.firstShownLine(), lines + 1 - shown);
    list.setMoves(numberedMoves(4 * shown + 4));
    EXPECT_EQ(list.firstShownLine(), lines + 2 - shown) << "at the end: follows";
    list.scroll(-1000);
    EXPECT_EQ(list.firstShownLine(), 0);

    list.setMarked(4 * shown);  // far below the lines shown
    const int line = 2 * shown;
    EXPECT_GE(line, list.firstShownLine());
    EXPECT_LT(line, list.firstShownLine() + shown);
    list.scroll(-3);
    const int scrolled = list.firstShownLine();
    list.setMarked(4 * shown);
    EXPECT_EQ(list.firstShownLine(), scrolled) << "the same mark again leaves the player's scrolling";

    // The wheel over the panel scrolls it; elsewhere, and other buttons, pass.
    const float inX = list.x + list.width / 2, inY = list.y + list.height / 2;
    EXPECT_EQ(list.mouse(MoveList::WHEEL_UP, 1, inX, inY), 1);
    EXPECT_EQ(list.firstShownLine(), scrolled - 1);
    EXPECT_EQ(list.mouse(MoveList::WHEEL_DOWN, 1, list.x - 0.1f, inY), 0);
    EXPECT_EQ(list.mouse(0, 1, inX, inY), 0);
}

// A 640 x 480 colour target in the head-up frame, read back bottom row first.
class Picture {
public:
    bool complete() const { return target.complete(); }
    std::vector<unsigned char> draw(int showOptions, int showMoves) {
        glClearColor(0.1f, 0.1f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawPanels(showOptions, showMoves);
        return target.read();
    }

private:
    gltest::Offscreen target{W, H};
};

// Pixels of a head-up rectangle with the banner's gold: red and green high, blue low.
int goldPixels(const std::vector<unsigned char>& p, float x0, float y0, float x1, float y1) {
    int n = 0;
    for (int py = int((y0 + 1) / 2 * H); py < int((y1 + 1) / 2 * H); ++py)
        for (int px = int((x0 + 1) / 2 * W); px < int((x1 + 1) / 2 * W); ++px) {
            const unsigned char* c = &p[(size_t(py) * W + size_t(px)) * 4];
            n += c[0] > 200 && c[1] > 160 && c[2] < 120;
        }
    return n;
}

int clickCount = 0;
void countClick(NButton*, int) { ++clickCount; }

TEST_F(GameWidgets, BannerAndQuestionShowAndTakeEventsOnlyWhenAsked) {
    Picture picture;
    ASSERT_TRUE(picture.complete());
    buildPanels("Player 1");
    const std::vector<unsigned char> none = picture.draw(0, 0);
    ResultBanner& banner = *resultBanner;
    const float bx = banner.x + banner.rematch->x + banner.rematch->width / 2;
    const float by = banner.y + banner.rematch->y + banner.rematch->height / 2;
    banner.rematch->callback = countClick;
    EXPECT_EQ(banner.mouse(0, 1, bx, by), 0) << "hidden";

    banner.show("White wins by checkmate", "You won", "Press N for a rematch", true);
    moveList->setMoves({"f3", "e5", "g4", "Qh4#"});
    moveList->setMarked(3);
    const std::vector<unsigned char> shown = picture.draw(1, 1);
    pngtest::writeRgbaBottomUp("game_panels_640x480.png", W, H, shown);
    EXPECT_EQ(goldPixels(none, banner.x, banner.y, banner.x + banner.width, banner.y + banner.height), 0);
    EXPECT_GT(goldPixels(shown, banner.x, banner.y + banner.height / 2, banner.x + banner.width,
                         banner.y + banner.height),
              100)
        << "the headline";

    EXPECT_EQ(banner.mouse(0, 1, bx, by), 1);
    EXPECT_EQ(banner.mouse(0, 0, bx, by), 1);
    EXPECT_EQ(clickCount, 1);
    banner.show("White wins by checkmate", "You won", "The connection is closed", false);
    EXPECT_EQ(banner.mouse(0, 1, bx, by), 0) << "no button to press";
    banner.hide();
    EXPECT_FALSE(banner.shown());

    // The question shows where the banner does: they never come together.
    QuestionWidget& q = *questionWidget;
    q.ask("Draw offer", "Eve offers a draw", "accept (D)", "decline");
    pngtest::writeRgbaBottomUp("game_question_640x480.png", W, H, picture.draw(0, 1));

    // New captions are centred on their buttons.
    q.ask("Resign", "Resign the game as White?", "resign (y)", "cancel");
    EXPECT_NEAR(q.no->label->x + q.no->label->width / 2, q.no->width / 2, 1e-4f);
    EXPECT_FLOAT_EQ(q.no->label->width, textWidth("cancel"));
    q.no->callback = countClick;
    const float nx = q.x + q.no->x + q.no->width / 2, ny = q.y + q.no->y + q.no->height / 2;
    EXPECT_EQ(q.mouse(0, 1, nx, ny), 1);
    EXPECT_EQ(q.mouse(0, 0, nx, ny), 1);
    EXPECT_EQ(clickCount, 2);
    q.hide();
    EXPECT_EQ(q.mouse(0, 1, nx, ny), 0);

    // The game buttons take events only while the options panel is shown.
    NButton* resign = gameButtons->resign;
    const float rx = gameButtons->x + resign->x + resign->width / 2, ry = gameButtons->y + resign->y + 0.01f;
    EXPECT_EQ(gamePanelsMouse(0, 0, 0, 1, rx, ry), 0);
    EXPECT_EQ(gamePanelsMouse(1, 0, 0, 1, rx, ry), 1);
}

}  // namespace
