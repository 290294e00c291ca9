/*
 * Checks how image objects share one pixel block through a counter, and how a small image is
 * copied into a larger one. The sharing tests read the counter and the data pointer directly after
 * each copy, assignment, release or end of scope. The placement tests run one parameterised body
 * over a table, in which a row gives the requested offset and either the offset that results or
 * the line printed on refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "image/image.h"

namespace {

using ByteImage = Image<unsigned char>;

// Fills every element with its own index, so copies can be traced.
ByteImage numbered(int w, int h, int nc) {
    ByteImage img(w, h, nc);
    // Values start at 1, so a copied element differs from a zero background. The cast wraps above
    // 255, so w * h * nc must stay at or below 255 where values have to be distinct.
    for (int i = 0; i < w * h * nc; ++i) img.data[i] = (unsigned char)(i + 1);
    return img;
}

TEST(Image, ZeroSideHasNoStorage) {
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
        ByteImage img(w, h, 3);
        EXPECT_EQ(img.getDataPtr(), nullptr);
        EXPECT_EQ(img.refCount, nullptr);
        EXPECT_EQ(img.getWidth(), w);
        EXPECT_EQ(img.getHeight(), h);
    }
}

TEST(Image, CopiesShareThePixels) {
    ByteImage a = numbered(4, 3, 2);
    EXPECT_EQ(*a.refCount, 1);
    {
        ByteImage b(a);
        EXPECT_EQ(*a.refCount, 2);
        EXPECT_EQ(b.getDataPtr(), a.getDataPtr());
        b.data[0] = 99;
        EXPECT_EQ(a.data[0], 99);
    }
    EXPECT_EQ(*a.refCount, 1);
}

TEST(Image, AssignmentSharesAndPixelsOutliveTheSource) {
    ByteImage a(1, 1, 1);
    unsigned char* pixels = nullptr;
    {
        ByteImage b = numbered(2, 2, 1);
        pixels = b.getDataPtr();
        a = b;
        EXPECT_EQ(a.getDataPtr(), b.getDataPtr());
        EXPECT_EQ(*a.refCount, 2);
    }
    EXPECT_EQ(a.getDataPtr(), pixels);
    EXPECT_EQ(*a.refCount, 1);
    // The source held 1, 2, 3, 4, so index 3 still reads 4 only if the block outlived b.
    EXPECT_EQ(a.data[3], 4);
    EXPECT_EQ(a.width, 2);
}

TEST(Image, SelfAssignmentChangesNothing) {
    ByteImage a = numbered(2, 2, 1);
    unsigned char* pixels = a.getDataPtr();
    ByteImage& alias = a;
    // The count is 1 here, so an assignment that dropped the old block before taking the new one
    // would free the very pixels it is about to share.
    a = alias;
    EXPECT_EQ(a.getDataPtr(), pixels);
    EXPECT_EQ(*a.refCount, 1);
    EXPECT_EQ(a.data[0], 1);
}

TEST(Image, ReleaseByOneSharerLeavesTheOthers) {
    ByteImage a = numbered(2, 1, 1);
    ByteImage b(a);
    b.release();
    EXPECT_EQ(b.getDataPtr(), nullptr);
    EXPECT_EQ(*a.refCount, 1);
    EXPECT_EQ(a.data[1], 2);
}

TEST(Image, OtherElementTypes) {
    Image<float> f(2, 2, 4);
    f.data[15] = 0.5f;
    Image<float> g = f;
    EXPECT_EQ(g.data[15], 0.5f);
    Image<unsigned short> s(1, 1, 1);
    Image<unsigned int> u(1, 1, 1);
    EXPECT_NE(s.getDataPtr(), nullptr);
    EXPECT_NE(u.getDataPtr(), nullptr);
}

struct SubimageCase {
    const char* name;
    int x, y;           // where the 2x2 source goes into the 4x3 target
    int srcChannels;
    const char* message;  // printed line, or "" when the copy happens
    // Offset after negative values are raised to 0; not read when message is set.
    int placedX, placedY;
};

void PrintTo(const SubimageCase& c, std::ostream* os) { *os << c.name; }

class Subimage : public ::testing::TestWithParam<SubimageCase> {};

TEST_P(Subimage, PlacesOrRefuses) {
    const SubimageCase& c = GetParam();
    ByteImage target(4, 3, 1);
    for (int i = 0; i < 12; ++i) target.data[i] = 0;
    ByteImage src = numbered(2, 2, c.srcChannels);

    testing::internal::CaptureStdout();
    target.setSubimage(c.x, c.y, src);
    const std::string out = testing::internal::GetCapturedStdout();

    // A refusal has to leave the target all zero, so a partial copy before the check fails the
    // test.
    if (*c.message) {
        EXPECT_EQ(out, std::string(c.message) + "\n");
        for (int i = 0; i < 12; ++i) EXPECT_EQ(target.data[i], 0) << i;
        return;
    }
    EXPECT_EQ(out, "");
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Maps a target position back to the source. With the source placed at (2, 1), target
            // (3, 2) gives (1, 1) and expects 1 * 2 + 1 + 1 = 4, while target (1, 1) gives sx = -1
            // and expects the background.
            const int sx = x - c.placedX, sy = y - c.placedY;
            const bool inside = sx >= 0 && sx < 2 && sy >= 0 && sy < 2;
            EXPECT_EQ(target.data[y * 4 + x], inside ? sy * 2 + sx + 1 : 0) << x << "," << y;
        }
    }
}

// At x = 3 the source would need columns 3 and 4 of a target that ends at column 3. The huge
// offset plus a width of 2 overflows a 32-bit int, so a bounds check written as a plain sum could
// wrap and let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, Subimage,
    ::testing::Values(
        SubimageCase{"Origin", 0, 0, 1, "", 0, 0},
        SubimageCase{"BottomRightCorner", 2, 1, 1, "", 2, 1},
        SubimageCase{"NegativeXIsColumnZero", -3, 1, 1, "", 0, 1},
        SubimageCase{"NegativeYIsRowZero", 1, -1, 1, "", 1, 0},
        SubimageCase{"TooWide", 3, 0, 1, "setSubimage is larger than image itself", 0, 0},
        SubimageCase{"TooHigh", 0, 2, 1, "setSubimage is larger than image itself", 0, 0},
        SubimageCase{"HugeOffset", 2147483647, 0, 1, "setSubimage is larger than image itself", 0, 0},
        SubimageCase{"ChannelMismatch", 0, 0, 3, "illegal setSubimage call, nchannels not equal",
                     0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
