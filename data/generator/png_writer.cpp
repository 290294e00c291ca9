/*
 * Encodes a Picture as a PNG file through libpng, writing the header and then one row at a time.
 */
#include "data/generator/png_writer.h"

#include <png.h>

#include <cstdio>

bool writePng(const std::string& path, const Picture& picture) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp with a nonzero value, so a failure in a
    // later png call ends in this cleanup. A failed create call comes here too.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "cannot encode %s\n", path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, picture.width, picture.height, 8,
                 picture.channels == 1   ? PNG_COLOR_TYPE_GRAY
                 : picture.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA
                                         : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(picture.width) * picture.channels;
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<unsigned char*>(&picture.pixels[y * stride]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may only show up here.
    return std::fclose(f) == 0;
}
