#pragma once
// Procedural surface maps for the two sides and the board image.
#include <functional>

#include "data/generator/png_writer.h"

struct MaterialMaps {
    Picture albedo;     // RGB
    Picture specular;   // grey: brightness of the highlights
};

// Light side: white marble with grey veins, shiny.
MaterialMaps marbleMaps(unsigned seed, int size);
// Dark side: brown wood with grain running along v, satin.
MaterialMaps woodMaps(unsigned seed, int size);

// Darkens both maps where `amount(u, v)` (0..1) is above 0, for cut details
// such as the slit of a mitre.
void engrave(MaterialMaps& maps, const std::function<double(double u, double v)>& amount);

// The board seen from above: 8 x 8 squares filling the central 1 / `frameScale`
// of the picture, inside a wooden frame. Texture s runs from 1 at x = -frameScale
// to 0 at x = +frameScale and t from 0 at z = -frameScale to 1 at z = +frameScale;
// square (row r, column c) covers x in [0.25 c - 1, 0.25 (c + 1) - 1] and z in
// [0.25 r - 1, 0.25 (r + 1) - 1], and it is light when r + c is even.
Picture boardPicture(int size, double frameScale);
