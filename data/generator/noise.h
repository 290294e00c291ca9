#pragma once
// Deterministic value noise for the procedural textures. The lattice wraps with
// a given period, so a texture built from it tiles seamlessly where needed (the
// seam of a turned piece).

struct Noise {
    unsigned seed;

    // Smooth noise in [0, 1) on a lattice that repeats every periodX by periodY cells.
    double value(double x, double y, int periodX, int periodY) const;
    // Sum of octaves, each twice the frequency and half the weight; in [0, 1).
    double fractal(double x, double y, int periodX, int periodY, int octaves) const;
};
