// Painting keeps the image's own shading: a pixel's new colour is the
// theme's colour scaled by the pixel's brightness over the mean brightness
// of its region, so grain, veins and baked lighting stay and only the hue
// and the region's mean level change.
#include "theme/theme.h"

#include <algorithm>
#include <vector>

const Theme THEMES[] = {
    {"classic", false, {}, {}, {}, {}},
    {"walnut", true, {0.87f, 0.74f, 0.55f}, {0.50f, 0.32f, 0.19f}, {0.24f, 0.14f, 0.08f},
     {{0.16f, 0.12f, 0.10f}, {0.93f, 0.89f, 0.80f}}},
    {"ocean", true, {0.86f, 0.90f, 0.93f}, {0.27f, 0.45f, 0.66f}, {0.12f, 0.18f, 0.28f},
     {{0.14f, 0.20f, 0.38f}, {0.95f, 0.93f, 0.86f}}},
    {"coral", true, {0.95f, 0.87f, 0.80f}, {0.75f, 0.36f, 0.32f}, {0.30f, 0.12f, 0.12f},
     {{0.35f, 0.10f, 0.12f}, {0.97f, 0.95f, 0.90f}}},
};
const int NUM_THEMES = int(sizeof THEMES / sizeof THEMES[0]);

namespace {

float brightness(const unsigned char* p, int channels) {
    if (channels < 3) return p[0] / 255.0f;
    return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
}

unsigned char channel(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); }

// Regions of an image, by pixel: an index into the colours, or -1 to leave.
void paintRegions(Image<unsigned char>& image, const std::vector<int>& region, const std::vector<Colour>& colours) {
    if (image.nchannels < 3) return;  // grey maps carry no colour to change
    std::vector<double> sum(colours.size(), 0);
    std::vector<long> count(colours.size(), 0);
    const int pixels = image.width * image.height;
    for (int i = 0; i < pixels; ++i) {
        if (region[size_t(i)] < 0) continue;
        sum[size_t(region[size_t(i)])] += brightness(image.data + i * image.nchannels, image.nchannels);
        ++count[size_t(region[size_t(i)])];
    }
    for (int i = 0; i < pixels; ++i) {
        const int r = region[size_t(i)];
        if (r < 0 || count[size_t(r)] == 0) continue;
        const double mean = sum[size_t(r)] / double(count[size_t(r)]);
        unsigned char* p = image.data + i * image.nchannels;
        const float k = mean > 0 ? float(brightness(p, image.nchannels) / mean) : 1.0f;
        const Colour& c = colours[size_t(r)];
        p[0] = channel(c.r * k);
        p[1] = channel(c.g * k);
        p[2] = channel(c.b * k);
    }
}

enum BoardRegion { LIGHT = 0, DARK = 1, FRAME = 2 };

}  // namespace

const Theme* findTheme(const std::string& name) {
    for (int i = 0; i < NUM_THEMES; ++i)
        if (name == THEMES[i].name) return &THEMES[i];
    return nullptr;
}

std::string themeNames() {
    std::string names;
    for (int i = 0; i < NUM_THEMES; ++i) names += std::string(i ? ", " : "") + THEMES[i].name;
    return names;
}

void paintBoard(Image<unsigned char>& board, const Theme& theme, double frameRatio) {
    if (!theme.paints || board.width <= 0 || board.height <= 0 || board.nchannels < 3) return;
    const int w = board.width, h = board.height;
    // The squares span the middle 1 / frameRatio of each side.
    auto squareOf = [&](int i, int size) {
        const double t = ((i + 0.5) / size * 2 - 1) * frameRatio;  // -1 to 1 on the squares
        return t < -1 || t >= 1 ? -1 : int((t + 1) * 4);
    };
    // Light squares are the brighter half, whichever way round the image lies.
    double squareSum[64] = {};
    long squareCount[64] = {};
    std::vector<int> square(size_t(w) * size_t(h), -1);
    for (int y = 0; y < h; ++y) {
        const int row = squareOf(y, h);
        for (int x = 0; x < w; ++x) {
            const int col = squareOf(x, w);
            if (row < 0 || col < 0) continue;
            const int s = row * 8 + col;
            square[size_t(y * w + x)] = s;
            squareSum[s] += brightness(board.data + (y * w + x) * board.nchannels, board.nchannels);
            ++squareCount[s];
        }
    }
    double parity[2] = {0, 0};
    for (int s = 0; s < 64; ++s)
        if (squareCount[s]) parity[(s / 8 + s % 8) % 2] += squareSum[s] / double(squareCount[s]);
    const int lightParity = parity[0] >= parity[1] ? 0 : 1;
    std::vector<int> region(square.size());
    for (size_t i = 0; i < square.size(); ++i) {
        const int s = square[i];
        region[i] = s < 0 ? FRAME : (s / 8 + s % 8) % 2 == lightParity ? LIGHT : DARK;
    }
    paintRegions(board, region, {theme.lightSquares, theme.darkSquares, theme.frame});
}

void paintPiece(Image<unsigned char>& albedo, const Theme& theme, int team) {
    if (!theme.paints || team < 0 || team > 1 || albedo.width <= 0 || albedo.height <= 0) return;
    const std::vector<int> region(size_t(albedo.width) * size_t(albedo.height), 0);
    paintRegions(albedo, region, {theme.pieces[team]});
}
