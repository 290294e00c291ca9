#pragma once
// Colour themes of the board and the pieces. A theme paints the images the
// piece set ships (the board and each piece's albedo map) as they are read:
// each region keeps its grain and veins, its mean colour becomes the
// theme's. "classic" leaves the images as shipped.
#include <string>

#include "image/image.h"

struct Colour {
    float r, g, b;  // 0 to 1
};

struct Theme {
    const char* name;
    bool paints;  // false: the shipped colours
    Colour lightSquares, darkSquares, frame;
    Colour pieces[2];  // by Team: BLACK 0, WHITE 1
};

// Every theme, the shipped one first; the options panel steps through them in this order.
extern const Theme THEMES[];
extern const int NUM_THEMES;

// The theme of that name, or null.
const Theme* findTheme(const std::string& name);
// "classic, walnut, ...", for messages.
std::string themeNames();

// Paints the board image: its 8 x 8 squares (by the image's frame ratio,
// render/board_frame.h), the lighter half as light squares, and the frame.
void paintBoard(Image<unsigned char>& board, const Theme& theme, double frameRatio);
// Paints a piece's albedo map in the colour of its side.
void paintPiece(Image<unsigned char>& albedo, const Theme& theme, int team);
