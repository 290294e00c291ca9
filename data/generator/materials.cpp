/*
 * Paints the pictures pixel by pixel from seeded noise. marbleMaps and woodMaps derive colour and
 * highlight strength from the same vein or grain value, so the two maps line up. engrave edits
 * finished maps in place and therefore runs after them. boardPicture reuses both patterns with
 * fixed seeds and blends them by how much of a pixel each board region covers.
 */
#include "data/generator/materials.h"

#include <algorithm>
#include <cmath>

#include "data/generator/mesh_builder.h"
#include "data/generator/noise.h"

namespace {

using Colour = V3;

double clamp01(double x) { return std::max(0.0, std::min(1.0, x)); }
// Eased step from 0 at a to 1 at b, flat outside; a and b must differ. Halfway between them it
// gives 0.5.
double smoothstep(double a, double b, double x) {
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
Colour mix(const Colour& a, const Colour& b, double t) { return a * (1 - t) + b * t; }
// Clamping first keeps overshooting sums from wrapping around; 0.5 becomes 128.
unsigned char toByte(double x) { return static_cast<unsigned char>(std::lround(clamp01(x) * 255)); }

void put(Picture& p, int x, int y, const Colour& c) {
    unsigned char* px = p.at(x, y);
    px[0] = toByte(c.x);
    px[1] = toByte(c.y);
    px[2] = toByte(c.z);
}

// Marble veins at (u, v); u wraps at 1. Returns vein strength 0..1 and cloudiness.
double marbleVein(const Noise& n, double u, double v, double scale) {
    const double turb = n.fractal(u * 4 * scale, v * 4 * scale, int(4 * scale), 1 << 20, 5);
    // The factor of u is rounded to a whole number so that the sine completes whole turns between
    // u = 0 and u = 1 and the veins meet at the seam.
    const double phase = 2 * PI * (std::round(2 * scale) * u + 1.3 * scale * v) + 7 * turb;
    // The high power keeps veins thin: a sine of 0 gives 1, but 0.5 already drops to about 0.008.
    return std::pow(1 - std::fabs(std::sin(phase)), 7);
}

// Wood with the grain along v; returns how much of the dark late wood shows.
double woodGrain(const Noise& n, double u, double v, double rings) {
    const double warp = n.fractal(u * 4, v * 2, 4, 1 << 20, 4);
    // `rings` should be a whole number where u has to wrap; the warp bends the otherwise straight
    // rings.
    const double r = u * rings + 5 * warp;
    const double f = r - std::floor(r);
    const double strength = 0.45 + 0.55 * n.value(u * 8 + 17, v * 3, 8, 1 << 20);
    // Dark wood builds up over 0.45 to 0.9 of a ring and fades out by 1.0, so the value is 0 on
    // both sides of a ring boundary and no hard line appears there.
    return strength * smoothstep(0.45, 0.9, f) * (1 - smoothstep(0.9, 1.0, f));
}

}  // namespace

MaterialMaps marbleMaps(unsigned seed, int size) {
    MaterialMaps m{Picture(size, size, 3), Picture(size, size, 1)};
    // The clouds use a different seed so that they do not follow the veins.
    const Noise n{seed}, cloud{seed + 101};
    const Colour white{0.97, 0.96, 0.93}, grey{0.50, 0.52, 0.57};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size, v = (y + 0.5) / size;
            const double vein = marbleVein(n, u, v, 1.0);
            const double c = cloud.fractal(u * 8, v * 8, 8, 1 << 20, 3);
            const Colour base = white * (0.90 + 0.10 * c);
            put(m.albedo, x, y, mix(base, grey, 0.75 * vein));
            // Veins and clouds dull the shine: with both at 1 the value is 0.92 - 0.35 - 0.08 =
            // 0.49.
            m.specular.at(x, y)[0] = toByte(0.92 - 0.35 * vein - 0.08 * c);
        }
    }
    return m;
}

MaterialMaps woodMaps(unsigned seed, int size) {
    MaterialMaps m{Picture(size, size, 3), Picture(size, size, 1)};
    const Noise n{seed}, fibre{seed + 202};
    const Colour early{0.42, 0.24, 0.12}, late{0.20, 0.10, 0.045};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size, v = (y + 0.5) / size;
            const double g = woodGrain(n, u, v, 12);
            // 128 cells across the grain against 6 along it stretch the noise into fine fibres.
            const double f = fibre.value(u * 128, v * 6, 128, 1 << 20);
            put(m.albedo, x, y, mix(early, late, g) * (0.88 + 0.12 * f));
            m.specular.at(x, y)[0] = toByte(0.30 - 0.12 * g + 0.04 * f);
        }
    }
    return m;
}

void engrave(MaterialMaps& maps, const std::function<double(double, double)>& amount) {
    const int w = maps.albedo.width, h = maps.albedo.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double a = clamp01(amount((x + 0.5) / w, (y + 0.5) / h));
            if (a <= 0) continue;
            unsigned char* px = maps.albedo.at(x, y);
            // Full strength leaves a quarter of the colour and a fifth of the highlight: 200
            // becomes 50 and 40. A second call darkens further.
            for (int c = 0; c < 3; ++c) px[c] = toByte(px[c] / 255.0 * (1 - 0.75 * a));
            unsigned char* s = maps.specular.at(x, y);
            s[0] = toByte(s[0] / 255.0 * (1 - 0.8 * a));
        }
    }
}

namespace {

enum Region { LIGHT, DARK, INLAY, FRAME, REGIONS };

Region regionAt(double x, double z) {
    const double ax = std::fabs(x), az = std::fabs(z), edge = std::max(ax, az);
    if (edge < 1.0) {
        const int c = int(std::floor((x + 1) / 0.25)), r = int(std::floor((z + 1) / 0.25));
        return (r + c) % 2 == 0 ? LIGHT : DARK;
    }
    if (edge > 1.025 && edge < 1.04) return INLAY;
    return FRAME;
}

}  // namespace

Picture boardPicture(int size, double frameScale) {
    Picture p(size, size, 3);
    const Noise lightGrain{11}, darkVeins{12}, frameGrain{13};
    const Colour maple{0.87, 0.78, 0.58}, mapleDark{0.76, 0.64, 0.44};
    const Colour green{0.22, 0.42, 0.33}, greenVein{0.10, 0.22, 0.17};
    const Colour mahogany{0.40, 0.17, 0.08}, mahoganyDark{0.24, 0.09, 0.04};
    const Colour inlay{0.90, 0.80, 0.55};
    const int sub = 4;  // subsamples per pixel side, for clean square edges
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double weight[REGIONS] = {0, 0, 0, 0};
            for (int i = 0; i < sub; ++i) {
                for (int j = 0; j < sub; ++j) {
                    const double s = (px + (i + 0.5) / sub) / size, t = (py + (j + 0.5) / sub) / size;
                    // Each of the 16 samples adds 1/16, so the weights sum to 1 and a pixel split
                    // evenly between two squares gets 0.5 of each.
                    weight[regionAt(frameScale * (1 - 2 * s), frameScale * (2 * t - 1))] += 1.0 / (sub * sub);
                }
            }
            const double s = (px + 0.5) / size, t = (py + 0.5) / size;
            const double x = frameScale * (1 - 2 * s), z = frameScale * (2 * t - 1);
            Colour c{0, 0, 0};
            if (weight[LIGHT] > 0) {
                const double g = woodGrain(lightGrain, s, t * 0.5, 40);
                c += mix(maple, mapleDark, 0.5 * g) * weight[LIGHT];
            }
            if (weight[DARK] > 0) {
                const double v = marbleVein(darkVeins, s, t, 2.0);
                const double cl = darkVeins.fractal(s * 16, t * 16, 16, 16, 3);
                c += mix(green * (0.85 + 0.3 * cl), greenVein, 0.7 * v) * weight[DARK];
            }
            if (weight[INLAY] > 0) c += inlay * weight[INLAY];
            if (weight[FRAME] > 0) {
                // Grain runs along each side of the frame, mitred at the corners.
                const bool alongX = std::fabs(z) > std::fabs(x);
                // woodGrain runs its grain along its second argument, so s goes second on the
                // sides that run along x and t on the others.
                const double g = alongX ? woodGrain(frameGrain, t * 3, s * 2, 30) : woodGrain(frameGrain, s * 3, t * 2, 30);
                c += mix(mahogany, mahoganyDark, 0.8 * g) * weight[FRAME];
            }
            put(p, px, py, c);
        }
    }
    return p;
}
