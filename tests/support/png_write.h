#pragma once
// Writes small PNG files for tests and for looking at rendered pictures.
// Samples are given one int per channel in the file's own depth (palette
// images: one index per pixel); rows top first.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace pngtest {

struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<int> samples;            // width * height * channels of the file
    std::vector<png_color> palette;      // palette images only
    std::vector<png_byte> paletteAlpha;  // tRNS for palette images
    bool greyOrRgbKey = false;           // tRNS for grey/RGB images: keyColor
    png_color_16 keyColor{};
};

inline int fileChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // palette index
    }
}

inline bool writePng(const std::string& path, const PngSpec& s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.paletteAlpha.empty())
        png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
    if (s.greyOrRgbKey) png_set_tRNS(png, info, nullptr, 0, &s.keyColor);
    png_write_info(png, info);

    // Pack each row by hand into the file's bit depth, big-endian.
    const int channels = fileChannels(s.colorType);
    const int bitsPerRow = s.width * channels * s.bitDepth;
    std::vector<png_byte> row((bitsPerRow + 7) / 8);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < s.height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int i = 0; i < s.width * channels; ++i) {
                const unsigned v = unsigned(s.samples[std::size_t(y) * s.width * channels + i]);
                if (s.bitDepth == 16) {
                    row[2 * i] = png_byte(v >> 8);
                    row[2 * i + 1] = png_byte(v & 0xff);
                } else if (s.bitDepth == 8) {
                    row[i] = png_byte(v);
                } else {
                    const int bit = i * s.bitDepth;
                    row[bit / 8] |= png_byte(v << (8 - s.bitDepth - bit % 8));
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// An 8-bit RGBA picture (rows bottom first, as glReadPixels gives them).
inline bool writeRgbaBottomUp(const std::string& path, int w, int h,
                              const std::vector<unsigned char>& rgba) {
    PngSpec s;
    s.width = w;
    s.height = h;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.samples.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * 4; ++i)
            s.samples[std::size_t(h - 1 - y) * w * 4 + i] = rgba[std::size_t(y) * w * 4 + i];
    return writePng(path, s);
}

}  // namespace pngtest
