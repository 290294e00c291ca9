/*
 * Checks text measuring and drawing with a font that loadFont turns into a texture atlas. Tests
 * that need a loaded font get it from dejaVu(), which builds the atlas on first use and keeps the
 * text printed meanwhile for buildLog(). Three sources are compared: sizes from getRequiredSize,
 * quad positions that quadStarts recovers from GL feedback, and pixels read back after drawing.
 * The loaded font is shared by reference, so a test that needs other scales changes its own FFont
 * copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "font/ffont.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_write.h"

namespace {

// A power of two has a single bit set, which n & (n - 1) clears: 64 & 63 is 0, while 96 & 95 is
// 64. Zero would pass that part too, hence n > 0.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

class Font : public GlTest {
protected:
    // One atlas for the whole program; building it prints its size once.
    static FFont& dejaVu() {
        static FFont f;
        static std::string log;
        if (!f.data.object) {
            ::testing::internal::CaptureStdout();
            f = loadFont(TEST_FONT_FILE, 24, 0.1f);
            log = ::testing::internal::GetCapturedStdout();
        }
        buildLog() = log;
        return f;
    }
    // Holds what loadFont printed while the atlas was built. It is empty until dejaVu() has run,
    // so a test calls dejaVu() before reading it.
    static std::string& buildLog() {
        static std::string log;
        return log;
    }

    // Tests that use quadStarts call this first, since quadStarts converts pixels back on the
    // assumption that the window spans -1 to 1.
    static void headUpFrame() { gltest::headUpFrame(); }

    // Left edges of the drawn quads, from GL feedback, in frame units. The
    // driver may hand back each quad as several polygons.
    std::vector<float> quadStarts(FFont& f, const char* text, float x) {
        std::vector<GLfloat> buffer(8192);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        float y = 0;
        f.data->drawString(text, x, y, f.scaleX, f.scaleY);
        // In feedback mode GL writes vertices to the buffer instead of drawing. Switching back
        // returns the number of floats written, or a negative number if the buffer was too small,
        // and then the loop below reads nothing.
        const int n = glRenderMode(GL_RENDER);
        std::vector<float> polygonLefts;
        for (int i = 0; i < n;) {
            if (int(buffer[size_t(i)]) != GL_POLYGON_TOKEN) {
                ++i;
                continue;
            }
            // A polygon record is the token, the vertex count and, with GL_2D, an x and a y per
            // vertex. One with four corners takes 2 + 2 * 4 = 10 floats.
            const int count = int(buffer[size_t(i) + 1]);
            float left = 1e9f;
            for (int k = 0; k < count; ++k) left = std::min(left, buffer[size_t(i) + 2 + 2 * size_t(k)]);
            polygonLefts.push_back(left / gltest::WINDOW_SIZE * 2 - 1);
            i += 2 + 2 * count;
        }
        size_t quads = 0;
        // Bytes from 128 up draw no quad. The cast matters where char is signed, because 0xc3
        // would be negative there and count as below 128.
        for (const char* p = text; *p; ++p) quads += static_cast<unsigned char>(*p) < 128;
        std::vector<float> starts;
        // Polygons that do not divide evenly among the characters cannot be grouped. The raw list
        // then has a length other than the character count, which a caller's size check notices.
        if (quads == 0 || polygonLefts.size() % quads != 0) return polygonLefts;
        const size_t perQuad = polygonLefts.size() / quads;
        for (size_t q = 0; q < quads; ++q) {
            float left = 1e9f;
            for (size_t k = 0; k < perQuad; ++k) left = std::min(left, polygonLefts[q * perQuad + k]);
            starts.push_back(left);
        }
        return starts;
    }
};

TEST_F(Font, AtlasSizeIsPrintedOnceAsPowersOfTwo) {
    FFont& f = dejaVu();
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(buildLog().c_str(), "texture size is %dx%d\n", &w, &h), 2) << buildLog();
    EXPECT_EQ(buildLog().find("texture size", 1), std::string::npos) << "printed more than once";
    EXPECT_TRUE(isPowerOfTwo(w)) << w;
    EXPECT_TRUE(isPowerOfTwo(h)) << h;
    EXPECT_FLOAT_EQ(f.data->heightScale, 24.0f / float(h));
    EXPECT_GT(f.data->texScaleX, 1.0f);
    EXPECT_GT(f.data->avgAdvance, 0.0f);
    // With the chosen line height every string reports the same height.
    float x = 0, y = 0;
    EXPECT_FLOAT_EQ(f.data->drawString("", x, y, f.scaleX, f.scaleY), 0.1f);
}

TEST_F(Font, EmptyTextMeasuresZeroWideAndOneLineHigh) {
    FFont& f = dejaVu();
    float w = -1, h = -1;
    f.data->getRequiredSize("", w, h, f.scaleX, f.scaleY);
    EXPECT_EQ(w, 0.0f);
    EXPECT_FLOAT_EQ(h, 0.1f);
    // fontGetPreferredSize takes no font argument and works from the global font, so the test sets
    // that and puts an empty one back for later tests.
    font = f;
    fontGetPreferredSize("", w, h);
    EXPECT_FLOAT_EQ(h, 0.1f);
    font = FFont();
}

TEST_F(Font, MeasuredWidthIsThePenTravel) {
    FFont& f = dejaVu();
    headUpFrame();
    for (const char* text : {"W", "Hello, world", "i j l", "Time: 2.3"}) {
        float width = 0, height = 0;
        f.data->getRequiredSize(text, width, height, f.scaleX, f.scaleY);
        const std::vector<float> starts = quadStarts(f, text, -0.9f);
        ASSERT_EQ(starts.size(), std::string(text).size()) << text;
        // Each quad starts at the pen plus the glyph's left bearing.
        const float unitX = f.scaleX * f.data->texScaleX;
        float pen = -0.9f;
        // The pen advances by the glyph's width, while the left bearing only shifts the quad.
        // After the last character the pen's travel must equal the measured width.
        for (size_t i = 0; i < starts.size(); ++i) {
            const int c = text[i];
            EXPECT_NEAR(starts[i], pen + f.data->left[c] * unitX, 1e-3f) << text << " char " << i;
            pen += f.data->glyphs[c].width * unitX;
        }
        EXPECT_NEAR(pen - -0.9f, width, 1e-5f) << text;
    }
}

TEST_F(Font, BytesAbove127AreSkipped) {
    FFont& f = dejaVu();
    headUpFrame();
    float plain = 0, accented = 0, h = 0;
    f.data->getRequiredSize("ab", plain, h, f.scaleX, f.scaleY);
    // The literal is split before b because a hex escape takes in every hex digit that follows,
    // and b is one.
    f.data->getRequiredSize("a\xc3\xa9\xff" "b", accented, h, f.scaleX, f.scaleY);
    EXPECT_FLOAT_EQ(accented, plain);
    const std::vector<float> plainStarts = quadStarts(f, "ab", 0);
    EXPECT_EQ(quadStarts(f, "a\xc3\xa9\xff" "b", 0), plainStarts);
}

TEST_F(Font, TextDrawsInTheCurrentColourInsideItsBox) {
    FFont& f = dejaVu();
    headUpFrame();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    const float x0 = -0.8f, baseline = -0.2f;
    // Only the copy's scales grow, so the shared font keeps its line height of 0.1 for other
    // tests.
    const FFont big = [&] {
        FFont g = f;
        g.scaleX *= 4;  // a line of 0.4 units, about 26 pixels here
        g.scaleY *= 4;
        return g;
    }();
    float x = x0, y = baseline;
    const float lineHeight = big.data->drawString("HI", x, y, big.scaleX, big.scaleY);
    float width = 0, h = 0;
    big.data->getRequiredSize("HI", width, h, big.scaleX, big.scaleY);
    const auto pixels = gltest::readBack(0, 0, gltest::WINDOW_SIZE, gltest::WINDOW_SIZE);

    auto toPixel = [](float v) { return (v + 1) / 2 * gltest::WINDOW_SIZE; };
    const float left = toPixel(x0) - 1, right = toPixel(x0 + width) + 1;
    const float bottom = toPixel(baseline) - 1, top = toPixel(baseline + lineHeight) + 1;
    int lit = 0, outside = 0, wrongColour = 0;
    for (int py = 0; py < gltest::WINDOW_SIZE; ++py) {
        for (int px = 0; px < gltest::WINDOW_SIZE; ++px) {
            const unsigned char* p = &pixels[(size_t(py) * gltest::WINDOW_SIZE + size_t(px)) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            ++lit;
            if (px < left || px > right || py < bottom || py > top) ++outside;
            // Blending scales the colour by the coverage: green stays half of red, no blue.
            if (p[2] != 0 || std::abs(int(p[1]) * 2 - int(p[0])) > 3) ++wrongColour;
        }
    }
    EXPECT_GT(lit, 60) << "the letters should cover a good number of pixels";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(wrongColour, 0);
}

TEST_F(Font, MissingFontFileLeavesEveryCellEmpty) {
    FFont f;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    f = loadFont("/nonexistent/font.ttf", 24, 0.1f);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error loading file\n");
    float w = -1, h = 0;
    f.data->getRequiredSize("abc", w, h, f.scaleX, f.scaleY);
    EXPECT_EQ(w, 0.0f);
    headUpFrame();
    float x = 0, y = 0;
    f.data->drawString("abc", x, y, f.scaleX, f.scaleY);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Font, ScaleToFitWidth) {
    FFont& f = dejaVu();
    FFont g = f;
    g.scaleToFitWidth(10, 1.5f);
    EXPECT_FLOAT_EQ(10 * g.data->avgAdvance * g.data->texScaleX * g.scaleX, 1.5f);
    EXPECT_EQ(g.scaleX, g.scaleY);

    FFont empty;
    ::testing::internal::CaptureStdout();
    empty.scaleToFitWidth(10, 1.5f);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the start of the output. The text between the comma
    // and the closing bracket is not checked.
    EXPECT_EQ(out.rfind("FFont::scaleToFitWidth(ffont.cpp,", 0), 0u) << out;
    EXPECT_NE(out.find(") no fontData\n"), std::string::npos) << out;
    EXPECT_EQ(empty.scaleX, 1.0f);
}

// The game's start-up scales give lines of 10 pixels in a 640 x 480 window.
// Writes the picture to font_640x480.png for a person to look at.
TEST_F(Font, StartUpScalesGiveTenPixelLinesAt640x480) {
    constexpr int W = 640, H = 480;
    FFont f = dejaVu();
    // The frame is 2 units high, so 20 / 480 = 0.0417 units make 10 pixels. A line's height is
    // scaleY * texScaleY * heightScale, and dividing by the last two leaves the scale.
    f.scaleX = f.scaleY = (20.0f / H) / (f.data->texScaleY * f.data->heightScale);
    gltest::Offscreen target(W, H);
    ASSERT_TRUE(target.complete());
    glClearColor(0.1f, 0.1f, 0.12f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    const char* lines[] = {"HHHH white to move", "Time: 2.3   Ping:   12", "Game on !!!! chat: hello there"};
    float y = 0.9f;
    for (const char* line : lines) {
        float x = -0.95f;
        y -= f.data->drawString(line, x, y, f.scaleX, f.scaleY) * 1.5f;
    }
    const std::vector<unsigned char> pixels = target.read();
    pngtest::writeRgbaBottomUp("font_640x480.png", W, H, pixels);

    // Rows lit by the capital H's of the first line. The nominal line height
    // is the point size taken as pixels, which is about the cap height here.
    const int firstLineX0 = int((1 - 0.95f) / 2 * W), firstLineX1 = firstLineX0 + 24;
    // Rows count from the bottom of the picture, so 1.9 / 2 * 480 puts the first baseline near row
    // 456.
    const int baselineRow = int((0.9f + 1) / 2 * H);
    int lowest = H, highest = -1;
    for (int py = baselineRow - 5; py < baselineRow + 15; ++py)
        for (int px = firstLineX0; px < firstLineX1; ++px)
            if (pixels[(size_t(py) * W + size_t(px)) * 4] > 128) {
                lowest = std::min(lowest, py);
                highest = std::max(highest, py);
            }
    ASSERT_GE(highest, 0) << "no text drawn";
    const int capHeight = highest - lowest + 1;
    EXPECT_GE(capHeight, 8);
    EXPECT_LE(capHeight, 11);
}

}  // namespace
