/*
 * Writes small PNG pictures to a scratch directory, reads them back through the image class and
 * compares size, channel count, printed lines and every element. For a good picture, one case
 * drives specFor, which makes the samples, and expectedPixels, which works out independently what
 * the reader should deliver. The failure tests write damaged or foreign bytes instead and share
 * one helper, which checks that the image passed in keeps its old pixels and size. Standard output
 * is captured around each read, because the reader reports its progress there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "tests/support/png_write.h"
#include "tests/support/scratch_dir.h"

namespace {

using ByteImage = Image<unsigned char>;
using pngtest::PngSpec;

std::string tempPath(const std::string& name) { return scratchDir() + name; }

const std::vector<png_color> kPalette = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 100, 50}, {1, 2, 3},
};

struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    int width, height;
    bool interlaced;
    bool transparency;  // tRNS chunk: palette alphas or a grey/RGB key colour
    // Channels after expansion: a palette becomes RGB, and transparency adds an alpha channel, so
    // a grey picture with a key colour has 2.
    int expectedChannels;
};

// The file's samples: a fixed pattern within the depth (palette: indices).
PngSpec specFor(const PngCase& c) {
    PngSpec s;
    s.width = c.width;
    s.height = c.height;
    s.colorType = c.colorType;
    s.bitDepth = c.bitDepth;
    s.interlaced = c.interlaced;
    const int channels = pngtest::fileChannels(c.colorType);
    const bool palette = c.colorType == PNG_COLOR_TYPE_PALETTE;
    // A palette index must fit both the palette and the bit depth: depth 1 gives min(6, 2) = 2 and
    // depth 8 gives min(6, 256) = 6. The other colour types use the whole range of the depth.
    const int range = palette ? std::min<int>(int(kPalette.size()), 1 << c.bitDepth)
                              : (1 << c.bitDepth);
    // 37 shares no factor with 6 or with a power of two, so the samples run through all values of
    // the range before repeating. At depth 4 they begin 11, 0, 5.
    for (int i = 0; i < c.width * c.height * channels; ++i) s.samples.push_back((i * 37 + 11) % range);
    if (palette) {
        s.palette.assign(kPalette.begin(), kPalette.begin() + range);
        if (c.transparency) s.paletteAlpha = {0, 128};  // later entries are opaque
    } else if (c.transparency) {
        // The key is the first pixel's colour, so at least one pixel must come out transparent. A
        // grey picture uses only the gray field; samples 1 and 2 then belong to later pixels, but
        // they must still exist.
        s.greyOrRgbKey = true;
        s.keyColor.gray = png_uint_16(s.samples[0]);
        s.keyColor.red = png_uint_16(s.samples[0]);
        s.keyColor.green = png_uint_16(s.samples[1]);
        s.keyColor.blue = png_uint_16(s.samples[2]);
    }
    return s;
}

int toEightBits(int v, int depth) {
    // 16-bit samples keep their high byte. Lower depths are stretched so that the largest value
    // becomes 255: at depth 2 the value 2 gives 2 * 255 / 3 = 170. The division is exact for
    // depths 1, 2, 4 and 8, so no rounding rule is involved.
    if (depth == 16) return v >> 8;
    return v * 255 / ((1 << depth) - 1);
}

// What the reader should produce for the file of specFor(c).
std::vector<int> expectedPixels(const PngCase& c, const PngSpec& s) {
    const int channels = pngtest::fileChannels(c.colorType);
    std::vector<int> out;
    for (int p = 0; p < c.width * c.height; ++p) {
        const int* in = &s.samples[std::size_t(p) * channels];
        if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
            const png_color col = kPalette[in[0]];
            out.insert(out.end(), {col.red, col.green, col.blue});
            // The alpha list may be shorter than the palette: index 1 gives 128, while index 2 is
            // past the end and counts as 255.
            if (c.transparency)
                out.push_back(in[0] < int(s.paletteAlpha.size()) ? s.paletteAlpha[in[0]] : 255);
            continue;
        }
        for (int ch = 0; ch < channels; ++ch) out.push_back(toEightBits(in[ch], c.bitDepth));
        // The key is compared with the samples as stored, before scaling to eight bits, and an RGB
        // pixel has to match in all three channels.
        if (c.transparency) {
            const bool isKey = c.colorType == PNG_COLOR_TYPE_GRAY
                                   ? in[0] == s.keyColor.gray
                                   : in[0] == s.keyColor.red && in[1] == s.keyColor.green &&
                                         in[2] == s.keyColor.blue;
            out.push_back(isKey ? 0 : 255);
        }
    }
    return out;
}

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngRead : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRead, ChannelsAndPixels) {
    const PngCase& c = GetParam();
    const PngSpec picture = specFor(c);
    const std::string path = tempPath(std::string(c.name) + ".png");
    ASSERT_TRUE(pngtest::writePng(path, picture));

    ByteImage img;
    testing::internal::CaptureStdout();
    const int ok = img.readPNG(path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // Stops here on failure, since the pixel loop below would otherwise read an image that was
    // never filled; the captured text is shown as the reason.
    ASSERT_EQ(ok, 1) << out;
    EXPECT_EQ(img.nchannels, c.expectedChannels);
    EXPECT_EQ(img.getWidth(), c.width);
    EXPECT_EQ(img.getHeight(), c.height);
    // The channel count printed is the one after expansion, so an RGB picture with a key colour
    // reports 4 and not 3.
    EXPECT_EQ(out, "% reading png " + path + "\n% setting io\n% width:" + std::to_string(c.width) +
                       " height:" + std::to_string(c.height) + "\n% nchannels is " +
                       std::to_string(c.expectedChannels) + "\n");

    const std::vector<int> want = expectedPixels(c, picture);
    // Guards the loop, which takes its bound from want and not from the image.
    ASSERT_EQ(want.size(), std::size_t(c.width) * c.height * c.expectedChannels);
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(img.data[i], want[i]) << "element " << i;
}

constexpr int G = PNG_COLOR_TYPE_GRAY, GA = PNG_COLOR_TYPE_GRAY_ALPHA, RGB = PNG_COLOR_TYPE_RGB,
              RGBA = PNG_COLOR_TYPE_RGB_ALPHA, PAL = PNG_COLOR_TYPE_PALETTE;

// A width of 5 leaves unused bits at the end of each packed row: 5 of 8 bits are used at depth 1
// and 20 of 24 at depth 4, so a reader that ignores row padding shifts the later rows. The
// interlaced pictures measure 11 by 9, larger than the 8 by 8 interlace tile in both directions,
// so partly filled tiles are covered too.
INSTANTIATE_TEST_SUITE_P(
    ColourTypesAndDepths, PngRead,
    ::testing::Values(PngCase{"Grey1", G, 1, 5, 3, false, false, 1},
                      PngCase{"Grey2", G, 2, 5, 3, false, false, 1},
                      PngCase{"Grey4", G, 4, 5, 3, false, false, 1},
                      PngCase{"Grey8", G, 8, 5, 3, false, false, 1},
                      PngCase{"Grey16", G, 16, 5, 3, false, false, 1},
                      PngCase{"GreyKey8", G, 8, 5, 3, false, true, 2},
                      PngCase{"GreyAlpha8", GA, 8, 5, 3, false, false, 2},
                      PngCase{"GreyAlpha16", GA, 16, 5, 3, false, false, 2},
                      PngCase{"Rgb8", RGB, 8, 5, 3, false, false, 3},
                      PngCase{"Rgb16", RGB, 16, 5, 3, false, false, 3},
                      PngCase{"RgbKey8", RGB, 8, 5, 3, false, true, 4},
                      PngCase{"Rgba8", RGBA, 8, 5, 3, false, false, 4},
                      PngCase{"Rgba16", RGBA, 16, 5, 3, false, false, 4},
                      PngCase{"Palette1", PAL, 1, 5, 3, false, false, 3},
                      PngCase{"Palette2", PAL, 2, 5, 3, false, false, 3},
                      PngCase{"Palette4", PAL, 4, 5, 3, false, false, 3},
                      PngCase{"Palette8", PAL, 8, 5, 3, false, false, 3},
                      PngCase{"PaletteAlpha8", PAL, 8, 5, 3, false, true, 4},
                      PngCase{"PaletteAlpha2", PAL, 2, 5, 3, false, true, 4},
                      PngCase{"InterlacedRgb8", RGB, 8, 11, 9, true, false, 3},
                      PngCase{"InterlacedGrey1", G, 1, 11, 9, true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes it
    // before anyone opens the path again.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reader that fails must leave the image as it was.
void expectRefusedAndUnchanged(const std::string& path, const std::string& expectedOutput) {
    ByteImage img(2, 1, 1);
    img.data[0] = 7;
    unsigned char* before = img.getDataPtr();
    testing::internal::CaptureStdout();
    // Text on standard error is captured and dropped, so it neither clutters the log nor affects
    // the result.
    testing::internal::CaptureStderr();
    EXPECT_EQ(img.readPNG(path.c_str()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // An empty expectation means that the output is not compared, not that nothing may be printed.
    if (!expectedOutput.empty()) {
        EXPECT_EQ(out, expectedOutput);
    }
    EXPECT_EQ(img.getDataPtr(), before);
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.nchannels, 1);
    EXPECT_EQ(img.data[0], 7);
}

TEST(PngReadFailure, MissingFile) {
    const std::string path = tempPath("no-such-file.png");
    // Clears a leftover from an earlier run, which would make the path exist.
    std::remove(path.c_str());
    expectRefusedAndUnchanged(path, "% reading png " + path + "\n");
}

TEST(PngReadFailure, NotAPngPrintsOnlyTheFirstLine) {
    // Three ways to lack the 8-byte PNG signature: other content of sufficient length, a signature
    // cut after three bytes, and no bytes at all.
    for (const std::string& bytes : {std::string("P6\n2 1\n255\nabcdef"), std::string("\x89PN"),
                                    std::string()}) {
        const std::string path = tempPath("not-a-png.png");
        writeBytes(path, bytes);
        expectRefusedAndUnchanged(path, "% reading png " + path + "\n");
    }
}

TEST(PngReadFailure, DamagedFiles) {
    PngCase c{"Damaged", PNG_COLOR_TYPE_RGB, 8, 16, 16, false, false, 3};
    const std::string good = tempPath("good.png");
    ASSERT_TRUE(pngtest::writePng(good, specFor(c)));
    const std::string bytes = readBytes(good);

    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x55;  // breaks a chunk checksum or the stream
    std::string badHeaderCrc = bytes;
    // The signature takes 8 bytes, then the IHDR chunk has 4 for its length, 4 for its type and 13
    // of data, so its checksum starts at offset 29.
    badHeaderCrc[29] ^= 0x01;  // inside the IHDR checksum
    // A text chunk whose length claims almost 2 GB, just before IEND.
    const std::string hugeText = bytes.substr(0, bytes.size() - 12) +
                                 std::string("\x73\x42\x49\x54tEXtabc", 11) + bytes.substr(bytes.size() - 12);
    // IEND is the last 12 bytes (length, type and checksum, with no data), which is where hugeText
    // was spliced in. The 20-byte cut ends inside IHDR, after the width and before the height.
    for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 20),
                                       flipped, badHeaderCrc, hugeText}) {
        const std::string path = tempPath("damaged.png");
        writeBytes(path, damaged);
        expectRefusedAndUnchanged(path, "");
    }
}

TEST(PngReadFailure, ImplausiblyLargeHeaderIsRefused) {
    PngSpec s;
    // One row of 9000 samples is little data, so a limit on the total size alone would hardly
    // catch it; the long side has to count.
    s.width = 9000;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.samples.assign(9000, 0);
    const std::string path = tempPath("wide.png");
    ASSERT_TRUE(pngtest::writePng(path, s));
    expectRefusedAndUnchanged(path, "");
}

TEST(PngRead, OtherElementTypesKeepTheByteValues) {
    PngSpec s;
    s.width = 2;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.samples = {3, 250};
    const std::string path = tempPath("grey.png");
    ASSERT_TRUE(pngtest::writePng(path, s));
    Image<float> f;
    testing::internal::CaptureStdout();
    ASSERT_EQ(f.readPNG(path.c_str()), 1);
    testing::internal::GetCapturedStdout();
    // Float elements hold 0 to 255 as read, not a range scaled to 0 to 1.
    EXPECT_EQ(f.data[0], 3.0f);
    EXPECT_EQ(f.data[1], 250.0f);
}

}  // namespace
