// Compares two pictures of the same size, as a change of the renderer is
// judged: the peak signal-to-noise ratio over all colour samples (infinite
// for equal pictures; 40 dB and more is rasterisation noise) and the share of
// pixels with a colour channel off by more than 8 levels. With a third path
// it writes a diff picture: each pixel's largest channel difference times 8,
// in grey, and pure red where it is above 8 levels.
//
//   picture_diff A.png B.png [DIFF.png]
//
// Prints one line; the exit status is 2 when a picture cannot be read or the
// sizes differ, 0 otherwise (the figures are for a person or a script to judge).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "data/generator/png_writer.h"
#include "image/image.h"

namespace {

constexpr int OFF_LEVELS = 8;
constexpr int DIFF_GAIN = 8;

int channel(const Image<unsigned char>& img, int x, int y, int c) {
    // Grey pictures count as the same value in all three colours.
    const int ch = img.nchannels >= 3 ? c : 0;
    return img.data[(size_t(y) * size_t(img.width) + size_t(x)) * size_t(img.nchannels) + size_t(ch)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s A.png B.png [DIFF.png]\n", argv[0]);
        return 2;
    }
    // The PNG reader traces on standard output; the verdict goes where that was.
    FILE* report = fdopen(dup(1), "w");
    if (!report || !std::freopen("/dev/null", "w", stdout)) return 2;
    Image<unsigned char> a, b;
    if (!a.readPNG(argv[1]) || !b.readPNG(argv[2])) return 2;
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(report, "sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return 2;
    }
    Picture diff(a.width, a.height, 3);
    double squares = 0;
    long offPixels = 0;
    int largest = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(channel(a, x, y, c) - channel(b, x, y, c));
                squares += double(d) * d;
                if (d > worst) worst = d;
            }
            if (worst > largest) largest = worst;
            unsigned char* px = diff.at(x, y);
            if (worst > OFF_LEVELS) {
                ++offPixels;
                px[0] = 255;
                px[1] = px[2] = 0;
            } else {
                px[0] = px[1] = px[2] = (unsigned char)(worst * DIFF_GAIN);
            }
        }
    }
    const double samples = 3.0 * a.width * a.height;
    const double mse = samples > 0 ? squares / samples : 0;
    const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : INFINITY;
    const double pixels = double(a.width) * a.height;
    std::fprintf(report, "PSNR %.1f dB, pixels off by more than %d levels %.3f %%, largest difference %d\n", psnr, OFF_LEVELS,
                pixels > 0 ? 100.0 * double(offPixels) / pixels : 0.0, largest);
    if (argc > 3 && !writePng(argv[3], diff)) return 2;
    return 0;
}
