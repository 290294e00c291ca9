// Themes paint a board and a piece map region by region, keeping each
// pixel's shading, and the shipped theme changes no byte.
#include <gtest/gtest.h>

#include <cstring>

#include "theme/theme.h"

namespace {

constexpr int SIDE = 40;            // pixels of a small board image
constexpr double FRAME_RATIO = 1.25;  // the squares span the middle 32 pixels

// A board as the shipped one looks in grey: light squares 200 with a vein of
// 180 on every row's first pixel, dark squares 60, a frame of 100.
Image<unsigned char> greyBoard() {
    Image<unsigned char> board(SIDE, SIDE, 3);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            unsigned char v = 100;
            if (x >= 4 && x < 36 && y >= 4 && y < 36) {
                const bool light = ((x - 4) / 4 + (y - 4) / 4) % 2 == 1;
                v = light ? ((x - 4) % 4 == 0 ? 180 : 200) : 60;
            }
            std::memset(board.data + (y * SIDE + x) * 3, v, 3);
        }
    }
    return board;
}

const unsigned char* pixel(const Image<unsigned char>& image, int x, int y) {
    return image.data + (y * image.width + x) * image.nchannels;
}

TEST(Theme, NamesAreFoundAndTheShippedOneFirst) {
    ASSERT_GE(NUM_THEMES, 3);
    EXPECT_STREQ(THEMES[0].name, "classic");
    EXPECT_FALSE(THEMES[0].paints);
    for (int i = 0; i < NUM_THEMES; ++i) EXPECT_EQ(findTheme(THEMES[i].name), &THEMES[i]);
    EXPECT_EQ(findTheme("Walnut"), nullptr);
    EXPECT_EQ(findTheme(""), nullptr);
    EXPECT_EQ(themeNames().find("classic, walnut"), 0u);
}

TEST(Theme, ClassicLeavesTheImagesAsShipped) {
    Image<unsigned char> board = greyBoard(), piece = greyBoard();
    paintBoard(board, *findTheme("classic"), FRAME_RATIO);
    paintPiece(piece, *findTheme("classic"), 1);
    const Image<unsigned char> shipped = greyBoard();
    EXPECT_EQ(std::memcmp(board.data, shipped.data, SIDE * SIDE * 3), 0);
    EXPECT_EQ(std::memcmp(piece.data, shipped.data, SIDE * SIDE * 3), 0);
}

TEST(Theme, BoardRegionsTakeTheirColoursAndKeepTheirGrain) {
    for (int i = 1; i < NUM_THEMES; ++i) {
        const Theme& theme = THEMES[i];
        SCOPED_TRACE(theme.name);
        Image<unsigned char> board = greyBoard();
        paintBoard(board, theme, FRAME_RATIO);
        // A region of one brightness becomes its colour exactly (to rounding).
        auto expectColour = [&](const unsigned char* p, const Colour& c) {
            EXPECT_NEAR(p[0], c.r * 255, 1.5);
            EXPECT_NEAR(p[1], c.g * 255, 1.5);
            EXPECT_NEAR(p[2], c.b * 255, 1.5);
        };
        expectColour(pixel(board, 0, 0), theme.frame);
        expectColour(pixel(board, 5, 5), theme.darkSquares);
        // The light squares' mean is 195: their 200 comes out a little above the colour, the vein below.
        const unsigned char* plain = pixel(board, 9, 5);
        const unsigned char* vein = pixel(board, 8, 5);
        EXPECT_NEAR(plain[0], theme.lightSquares.r * 255 * 200 / 195, 1.5);
        EXPECT_LT(vein[0], plain[0]);
    }
}

TEST(Theme, PiecesTakeTheColourOfTheirSide) {
    const Theme& theme = *findTheme("ocean");
    for (int team = 0; team < 2; ++team) {
        Image<unsigned char> piece(4, 4, 4);
        std::memset(piece.data, 128, 4 * 4 * 4);
        paintPiece(piece, theme, team);
        EXPECT_NEAR(piece.data[0], theme.pieces[team].r * 255, 1.5);
        EXPECT_NEAR(piece.data[2], theme.pieces[team].b * 255, 1.5);
        EXPECT_EQ(piece.data[3], 128) << "alpha is left";
    }
    Image<unsigned char> grey(2, 2, 1);
    std::memset(grey.data, 77, 4);
    paintPiece(grey, theme, 0);
    EXPECT_EQ(grey.data[0], 77) << "a grey map has no colour to change";
}

}  // namespace
