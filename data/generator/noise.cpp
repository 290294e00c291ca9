/*
 * Value noise computed straight from hashed lattice coordinates, with no stored table. The value
 * method blends the four hashed corners around a point, and fractal sums it at doubling
 * frequencies. Results depend only on the arguments and the seed.
 */
#include "data/generator/noise.h"

#include <cmath>

namespace {

unsigned hash(unsigned x, unsigned y, unsigned seed) {
    unsigned h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// The remainder of a negative number is negative or zero in C++, hence the added period: -1 with
// period 8 gives 7.
int wrap(int i, int period) { return ((i % period) + period) % period; }

double fade(double t) { return t * t * (3 - 2 * t); }

}  // namespace

double Noise::value(double x, double y, int periodX, int periodY) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = fade(x - fx), ty = fade(y - fy);
    auto at = [&](int i, int j) {
        return (hash(unsigned(wrap(i, periodX)), unsigned(wrap(j, periodY)), seed) & 0xffffff) / double(0x1000000);
    };
    const double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

double Noise::fractal(double x, double y, int periodX, int periodY, int octaves) const {
    double sum = 0, weight = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * value(x, y, periodX, periodY);
        total += weight;
        x *= 2;
        y *= 2;
        // Periods double along with the coordinates, so each octave still repeats over the same
        // stretch of the caller's input.
        periodX *= 2;
        periodY *= 2;
        weight *= 0.5;
    }
    return sum / total;
}
