#pragma once
// Minimal PNG output for the generated textures: 8-bit grey, RGB or RGBA, no time or
// text chunks, so the same pixels always give the same file.
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0, channels = 0;   // channels: 1 grey, 3 RGB, 4 RGBA
    std::vector<unsigned char> pixels;         // row-major, first row on top

    Picture(int w, int h, int ch) : width(w), height(h), channels(ch), pixels(size_t(w) * h * ch, 0) {}
    unsigned char* at(int x, int y) { return &pixels[(size_t(y) * width + x) * channels]; }
};

// Returns false (after a message on standard error) when the file cannot be written.
bool writePng(const std::string& path, const Picture& picture);
