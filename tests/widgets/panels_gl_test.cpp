// The game's two panels with the start-up font: their geometry, and pictures
// of them in a 640 x 480 frame (written as PNG files for a person to look at).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chess/board.h"
#include "font/ffont.h"
#include "math/timestamp.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_write.h"
#include "widgets/game_panels.h"
#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/ntextbox.h"
#include "widgets/options_widget.h"
#include "widgets/promotion_chooser.h"
#include "widgets/widget_text.h"

namespace {

constexpr int W = 640, H = 480;
constexpr float START_UP_LINE = 20.0f / 480;

class Panels : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        static FFont startUpFont;
        if (!startUpFont.data.object) {
            ::testing::internal::CaptureStdout();
            startUpFont = loadFont(TEST_FONT_FILE, 24, START_UP_LINE);
            ::testing::internal::GetCapturedStdout();
        }
        font = startUpFont;
    }
    void TearDown() override {
        deletePanels();
        font = FFont();
    }
};

struct Rect {
    float x, y, w, h;
};

Rect rectOf(const NWidget* w) { return {w->x, w->y, w->width, w->height}; }

void expectRect(Rect r, Rect expected, const char* what) {
    EXPECT_NEAR(r.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(r.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(r.w, expected.w, 1e-4f) << what;
    EXPECT_NEAR(r.h, expected.h, 1e-4f) << what;
}

TEST_F(Panels, OptionsPanelRectanglesAtTheStartUpScale) {
    EXPECT_FLOAT_EQ(lineHeight(), START_UP_LINE);
    OptionsWidget panel;
    expectRect(rectOf(&panel), {-0.3f, -0.25f, 0.6f, 0.5f}, "panel");
    EXPECT_NEAR(panel.border->top, 0.0583f, 1e-4f) << "the title band";
    const float m = 1.0f / 240, row = 0.0875f, button = 0.2958f;
    // Local frame of the panel; the content area is 0.5917 x 0.4375.
    struct Case {
        const char* what;
        const NWidget* widget;
        Rect expected;
    } cases[] = {
        {"serve", panel.serve, {m, m, button, row}},
        {"connect", panel.connect, {m + button, m, button, row}},
        {"name line", panel.nameLabel, {m, m + row, 0.5917f, row}},
        {"shadows", panel.shadows, {m, m + 2 * row, 0.5917f, row}},
        {"labels", panel.labels, {m, m + 3 * row, 0.5917f, row}},
        {"rules", panel.rules, {m, m + 4 * row, 0.5917f, row}},
    };
    for (const Case& c : cases) expectRect(rectOf(c.widget), c.expected, c.what);
    ASSERT_EQ(panel.children.size(), 6u);
    EXPECT_EQ(panel.children[0], panel.labels);
    EXPECT_EQ(panel.children[5], panel.serve);

    // Only the controls take pointer events; the rest of the panel lets them
    // through to the board. Head-up coordinates.
    struct Press {
        const char* what;
        float x, y;
        int taken;
    } presses[] = {
        {"title band", 0.0f, 0.23f, 0}, {"name line", 0.0f, -0.08f, 0}, {"serve", -0.15f, -0.2f, 1},
        {"connect", 0.15f, -0.2f, 1},   {"shadows", 0.1f, -0.03f, 1},   {"outside", 0.35f, 0.0f, 0},
        {"rules", 0.0f, 0.15f, 1},
    };
    ::testing::internal::CaptureStdout();
    for (const Press& p : presses) EXPECT_EQ(panel.mouse(0, 1, p.x, p.y), p.taken) << p.what;
    ::testing::internal::GetCapturedStdout();
}

TEST_F(Panels, CaptionsAndTitlesAreCentred) {
    OptionsWidget panel;
    // The serve caption is centred in the button's content area.
    const NStatic* caption = panel.serve->label;
    const float contentW = panel.serve->width - 2.0f / 240, contentH = panel.serve->height - 2.0f / 240;
    EXPECT_FLOAT_EQ(caption->width, textWidth("serve"));
    EXPECT_FLOAT_EQ(caption->height, START_UP_LINE);
    EXPECT_NEAR(caption->x, 1.0f / 240 + (contentW - caption->width) / 2, 1e-6f);
    EXPECT_NEAR(caption->y, 1.0f / 240 + (contentH - START_UP_LINE) / 2, 1e-6f);

    float w = 0, h = 0;
    EXPECT_EQ(panel.shadows->getPreferredSize(w, h), 1);
    EXPECT_FLOAT_EQ(w, textWidth("shadows") + START_UP_LINE) << "box and gaps take one line height";
    EXPECT_FLOAT_EQ(h, START_UP_LINE);
}

TEST_F(Panels, TitleWidensTheTopMarginOnlyWhenNarrower) {
    struct Case {
        float margin, top;
    } cases[] = {{1.0f / 240, 1.4f * START_UP_LINE}, {0.1f, 0.1f}};
    for (const Case& c : cases) {
        NWidget owner(nullptr, "owner", 0, 0, 0.8f, 0.5f);
        new NBorder("title", &owner, c.margin, ALIGN_CENTER);
        float x = 0, y = 0, w = 0.8f, h = 0.5f;
        owner.border->computeRemainingSize(x, y, w, h);
        EXPECT_FLOAT_EQ(owner.border->top, c.top);
        EXPECT_FLOAT_EQ(h, 0.5f - c.margin - c.top);
        EXPECT_FLOAT_EQ(w, 0.8f - 2 * c.margin);
    }
}

TEST_F(Panels, StartUpAndReceivedText) {
    ::testing::internal::CaptureStdout();
    buildPanels("100% Anna");
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(textWidget, nullptr);
    EXPECT_EQ(std::string(optionsWidget->nameLabel->text), "Name:100% Anna");
    EXPECT_EQ(std::string(textWidget->textBox->buffer), "hello");
    EXPECT_EQ(textWidget->duration, 0);
    expectRect(rectOf(textWidget), {-0.9f, -0.9f, 1.8f, 0.4f}, "chat box at start-up");
    ASSERT_EQ(textWidget->children.size(), 1u);

    struct Case {
        size_t length;
        double duration;
    } cases[] = {{10, 2.0}, {40, 2.0}, {100, 5.0}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        showChatText(text.c_str());
        EXPECT_DOUBLE_EQ(textWidget->duration, c.duration) << c.length;
        EXPECT_EQ(std::string(textWidget->textBox->buffer), text) << "a new text replaces the last";
        EXPECT_LT(secondsSince(textWidget->start), 0.5);
    }
    expectRect(rectOf(textWidget), {-0.9f, -0.8f, 1.8f, 0.3f}, "chat box after a text");
}

// A 640 x 480 colour target in the head-up frame, read back bottom row first.
class Picture {
public:
    bool complete() const { return target.complete(); }
    std::vector<unsigned char> draw(int showOptions) {
        glClearColor(0.1f, 0.1f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawPanels(showOptions);
        return target.read();
    }

private:
    gltest::Offscreen target{W, H};
};

int toPixelX(float x) { return int((x + 1) / 2 * W); }
int toPixelY(float y) { return int((y + 1) / 2 * H); }

const unsigned char* at(const std::vector<unsigned char>& p, float x, float y) {
    return &p[(size_t(toPixelY(y)) * W + size_t(toPixelX(x))) * 4];
}

bool isBackground(const unsigned char* p) { return p[0] == 26 && p[1] == 26 && p[2] == 31; }

// Pixels of a head-up rectangle bright enough to be text.
int brightPixels(const std::vector<unsigned char>& p, float x0, float y0, float x1, float y1) {
    int n = 0;
    for (int py = toPixelY(y0); py < toPixelY(y1); ++py)
        for (int px = toPixelX(x0); px < toPixelX(x1); ++px) n += p[(size_t(py) * W + size_t(px)) * 4 + 1] > 200;
    return n;
}

TEST_F(Panels, PicturesOfThePanelsAndAClickOnShadows) {
    Picture picture;
    ASSERT_TRUE(picture.complete());
    ::testing::internal::CaptureStdout();
    buildPanels("Player 1");

    const std::vector<unsigned char> hidden = picture.draw(0);
    for (float x : {-0.85f, 0.0f, 0.85f})
        for (float y : {-0.85f, -0.6f, 0.0f}) EXPECT_TRUE(isBackground(at(hidden, x, y))) << "nothing shown at start-up";

    showChatText("Hello over there, ready to lose?");
    textWidget->start.tv_sec -= 1;  // fully unfolded
    const std::vector<unsigned char> before = picture.draw(1);
    pngtest::writeRgbaBottomUp("panels_640x480.png", W, H, before);

    // The chat box spans y -0.8 to -0.5 from x -0.9 to 0.9; the panel x -0.3
    // to 0.3 and y -0.25 to 0.25, with the computer player's level over it
    // up to 0.39.
    struct Spot {
        float x, y;
        bool background;
    } spots[] = {
        {-0.95f, -0.7f, true}, {0.95f, -0.7f, true}, {0.0f, -0.85f, true}, {0.0f, -0.45f, true},
        {0.85f, -0.7f, false}, {0.0f, -0.51f, false}, {-0.35f, 0.0f, true}, {0.35f, 0.0f, true},
        {0.0f, 0.42f, true},   {0.0f, 0.33f, false},  {0.28f, 0.0f, false},  {0.0f, -0.2f, false}, {0.0f, 0.24f, false},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(isBackground(at(before, s.x, s.y)), s.background) << s.x << ", " << s.y;
    // Text: the received line below the chat title, the panel's title and the name line.
    const float chatTop = -0.5f - 1.4f * START_UP_LINE;
    EXPECT_GT(brightPixels(before, -0.9f, chatTop - 1.4f * START_UP_LINE, 0.0f, chatTop), 100);
    EXPECT_GT(brightPixels(before, -0.1f, chatTop, 0.1f, -0.5f), 10) << "chat title";
    EXPECT_GT(brightPixels(before, -0.1f, 0.25f - 1.4f * START_UP_LINE, 0.1f, 0.25f), 20) << "Options title";
    EXPECT_GT(brightPixels(before, -0.3f, -0.25f + 0.1094f, 0.0f, -0.25f + 0.15f), 50) << "name line";

    // Press and release on the middle of the shadows box.
    NCheckButton* shadows = optionsWidget->shadows;
    const float box = shadows->getCheckWidth(), gap = shadows->getCheckBorderSize();
    const float boxX = optionsWidget->x + shadows->x + gap, boxY = optionsWidget->y + shadows->y + gap;
    EXPECT_EQ(optionsWidget->mouse(0, 1, boxX + box / 2, boxY + box / 2), 1);
    EXPECT_EQ(optionsWidget->mouse(0, 0, boxX + box / 2, boxY + box / 2), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "button released\n");
    EXPECT_EQ(shadows->value, 1);
    EXPECT_EQ(optionsWidget->labels->value, 0);

    const std::vector<unsigned char> after = picture.draw(1);
    pngtest::writeRgbaBottomUp("panels_shadows_checked_640x480.png", W, H, after);
    int changed = 0, outsideMark = 0, blue = 0;
    for (int py = 0; py < H; ++py)
        for (int px = 0; px < W; ++px) {
            const size_t i = (size_t(py) * W + size_t(px)) * 4;
            if (std::memcmp(&before[i], &after[i], 3) == 0) continue;
            ++changed;
            if (px < toPixelX(boxX) || px > toPixelX(boxX + box) + 1 || py < toPixelY(boxY) ||
                py > toPixelY(boxY + box) + 1)
                ++outsideMark;
            blue += after[i + 2] > 200 && after[i] < 60;
        }
    EXPECT_GT(blue, 4) << "a blue mark in the box";
    EXPECT_EQ(changed, blue) << "only the mark changed";
    EXPECT_EQ(outsideMark, 0);
}

TEST_F(Panels, PressedButtonShrinksAboutItsCentre) {
    Picture picture;
    ASSERT_TRUE(picture.complete());
    buildPanels("Player 1");
    NButton* serve = optionsWidget->serve;
    const float left = optionsWidget->x + serve->x, middle = optionsWidget->y + serve->y + serve->height / 2;
    // Pixels of the serve button's middle row, near its left edge, that show
    // the bare panel (the name line's right end has nothing on the panel).
    auto barePanel = [&](const std::vector<unsigned char>& p) {
        const unsigned char* bare = at(p, 0.28f, optionsWidget->y + optionsWidget->nameLabel->y + 0.01f);
        int n = 0;
        for (int px = toPixelX(left) + 1; px < toPixelX(left + 0.05f); ++px)
            n += std::memcmp(&p[(size_t(toPixelY(middle)) * W + size_t(px)) * 4], bare, 3) == 0;
        return n;
    };
    EXPECT_EQ(barePanel(picture.draw(1)), 0);
    EXPECT_EQ(optionsWidget->mouse(0, 1, left + 0.1f, middle), 1);
    ASSERT_EQ(serve->state, 2);
    // Each side moves in by 5 % of the width; the first pixel is not counted.
    EXPECT_NEAR(barePanel(picture.draw(1)), serve->width * 0.05f * W / 2 - 1, 1.5);
}

int chosenPiece = 0;
std::vector<std::pair<int, int>> modelsDrawn;  // team and kind of each model drawn

// In place of a piece's model: a white block filling the rectangle it is given.
void drawBlock(int team, int kind, float x0, float y0, float x1, float y1) {
    modelsDrawn.emplace_back(team, kind);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glRectf(x0, y0, x1, y1);
    glPopAttrib();
}

// The four pieces of a promotion shown over the board, each model in its own
// cell in the promoting side's colour; a click on one gives its piece, and
// nothing is taken while the choice is hidden.
TEST_F(Panels, PromotionChoiceShowsFourPiecesAndTakesAClick) {
    Picture picture;
    ASSERT_TRUE(picture.complete());
    ::testing::internal::CaptureStdout();
    buildPanels("Player 1");
    ASSERT_NE(promotionChooser, nullptr);
    chosenPiece = 0;
    modelsDrawn.clear();
    promotionChooser->chosen = [](int piece) { chosenPiece = piece; };
    promotionChooser->drawModel = drawBlock;
    NButton* knight = promotionChooser->pieces[3];
    const float kx = promotionChooser->x + knight->x + knight->width / 2;
    const float ky = promotionChooser->y + knight->y + knight->height / 2;
    EXPECT_EQ(promotionChooser->mouse(0, 1, kx, ky), 0) << "hidden: the click goes to the board";
    picture.draw(0);
    EXPECT_TRUE(modelsDrawn.empty()) << "hidden: no models";

    promotionChooser->show(BLACK);
    const std::vector<unsigned char> shown = picture.draw(0);
    pngtest::writeRgbaBottomUp("promotion_choice_640x480.png", W, H, shown);
    EXPECT_EQ(modelsDrawn, (std::vector<std::pair<int, int>>{{BLACK, QUEEN}, {BLACK, ROOK}, {BLACK, BISHOP},
                                                              {BLACK, KNIGHT}}));
    for (NButton* b : promotionChooser->pieces) {
        const float x0 = promotionChooser->x + b->x, y0 = promotionChooser->y + b->y;
        const float cellPixels = b->width * W / 2 * b->height * H / 2;
        // Most of the cell shows the model; its key stays visible beside it.
        EXPECT_GT(brightPixels(shown, x0, y0, x0 + b->width, y0 + b->height), int(cellPixels * 0.4f))
            << b->label->text;
    }
    EXPECT_EQ(gamePanelsMouse(0, 0, 0, 1, kx, ky), 1);
    EXPECT_EQ(gamePanelsMouse(0, 0, 0, 0, kx, ky), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(chosenPiece, int(KNIGHT));
}

}  // namespace
