// The head-up display read back at three window shapes: text keeps its shape
// (and, in windows of 640 x 480 and more, its pixel size), floating text has a dark outline
// that shows it over a white piece, and the banner and the move list hold
// their longest lines.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/ffont.h"
#include "game/view_state.h"
#include "render/display.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_write.h"
#include "widgets/game_panels.h"
#include "widgets/move_list.h"
#include "widgets/result_banner.h"

namespace {

struct Size {
    int w, h;
};
constexpr Size SIZES[] = {{320, 240}, {640, 480}, {1280, 360}};

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

class HudSizes : public GlTest {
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
        ::testing::internal::CaptureStdout();
        buildPanels("me");
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        deletePanels();
        font = FFont();
        ww = 640;
        wh = 480;
    }
};

std::vector<unsigned char> drawTexts(const Size& s, const char* status, float r, float g, float b) {
    gltest::Offscreen target(s.w, s.h);
    glViewport(0, 0, s.w, s.h);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    HeadUpTexts texts;
    texts.extentX = hudExtentX();
    texts.extentY = hudExtentY();
    std::snprintf(texts.status, sizeof texts.status, "%s", status);
    drawHeadUpTexts(texts);
    return target.read();
}

const unsigned char* pixel(const std::vector<unsigned char>& p, const Size& s, int x, int y) {
    return &p[(size_t(y) * size_t(s.w) + size_t(x)) * 4];
}

// The box of the pixels that differ from the background in the top left quarter.
Box inkBox(const std::vector<unsigned char>& p, const Size& s, unsigned char background) {
    Box box;
    for (int y = s.h / 2; y < s.h; ++y)
        for (int x = 0; x < s.w / 2; ++x)
            if (std::abs(int(pixel(p, s, x, y)[1]) - int(background)) > 60) {
                box.x0 = std::min(box.x0, x);
                box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}

TEST_F(HudSizes, StatusTextKeepsItsShapeAndShowsOverWhite) {
    const char* status = "Game over: Black resigned";
    std::vector<Box> boxes;
    for (const Size& s : SIZES) {
        ww = s.w;
        wh = s.h;
        // Over a white piece the white text shows by its dark outline.
        const auto overWhite = drawTexts(s, status, 1, 1, 1);
        pngtest::writeRgbaBottomUp(("hud_status_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png").c_str(),
                                   s.w, s.h, overWhite);
        int dark = 0;
        for (int y = s.h / 2; y < s.h; ++y)
            for (int x = 0; x < s.w / 2; ++x) dark += pixel(overWhite, s, x, y)[1] < 80;
        EXPECT_GT(dark, 100) << s.w << "x" << s.h;
        boxes.push_back(inkBox(drawTexts(s, status, 0, 0, 0), s, 0));
    }
    const Box& reference = boxes[1];  // 640 x 480
    ASSERT_GT(reference.width(), 100);
    const float shape = float(reference.width()) / float(reference.height());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        EXPECT_NEAR(float(b.width()) / float(b.height()), shape, 0.12f * shape) << SIZES[i].w << " wide: not stretched";
    }
    // A window under 480 pixels high shrinks the text evenly; a wider one
    // anchors it at its left edge.
    EXPECT_NEAR(boxes[2].height(), 0.75f * float(reference.height()), 1.5f);
    EXPECT_NEAR(boxes[2].x0, 0.75f * float(reference.x0), 2);
    EXPECT_NEAR(boxes[0].height(), 0.5f * float(reference.height()), 1.5f);
}

TEST_F(HudSizes, BannerAndMoveListHoldTheirLongestLines) {
    std::vector<std::string> moves;
    for (int i = 0; i < 50; ++i) moves.insert(moves.end(), {"Nf3", "Nf6", "Ng1", "Ng8"});
    moves.insert(moves.end(), {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"});
    for (const Size& s : SIZES) {
        ww = s.w;
        wh = s.h;
        placePanels(hudExtentX(), hudExtentY());
        resultBanner->show("White wins by checkmate", "", "Left and Right step through the moves", false);
        moveList->setMoves(moves);
        gltest::Offscreen target(s.w, s.h);
        glViewport(0, 0, s.w, s.h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        HeadUpTexts texts;
        texts.extentX = hudExtentX();
        texts.extentY = hudExtentY();
        drawHeadUpTexts(texts);  // the head-up projection for the panels
        drawPanels(0, 1);
        const auto p = target.read();
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        pngtest::writeRgbaBottomUp(("hud_panels_" + size + ".png").c_str(), s.w, s.h, p);
        const float ex = hudExtentX(), ey = hudExtentY();
        auto px = [&](float x) { return int((x / ex + 1) / 2 * float(s.w)); };
        auto py = [&](float y) { return int((y / ey + 1) / 2 * float(s.h)); };
        // Bright text in the banner's rows stays between its borders; the
        // list's text stays inside the list, which stays inside the window.
        const NWidget* b = resultBanner;
        int outside = 0;
        for (int y = std::max(0, py(b->y)); y < std::min(s.h, py(b->y + b->height)); ++y)
            for (int x = 0; x < std::min(s.w, px(moveList->x) - 1); ++x)  // the list may stand beside it
                if ((x < px(b->x) - 1 || x > px(b->x + b->width) + 1) && pixel(p, s, x, y)[1] > 150) ++outside;
        EXPECT_EQ(outside, 0) << size << ": banner text past its border";
        EXPECT_LE(px(moveList->x + moveList->width), s.w) << size << ": move list past the window";
        int rightOfList = 0;
        for (int y = std::max(0, py(moveList->y)); y < std::min(s.h, py(moveList->y + moveList->height)); ++y)
            for (int x = px(moveList->x + moveList->width) + 1; x < s.w; ++x) rightOfList += pixel(p, s, x, y)[1] > 150;
        EXPECT_EQ(rightOfList, 0) << size << ": a move runs past the list";
    }
}

}  // namespace
