#pragma once
// Text drawn from one glyph atlas. FreeType renders the character codes 0 to
// 127 once into an RGBA texture; a string is then one textured quad per
// character in the current GL colour, in whatever 2-D frame the caller set up.
// Glyph metrics are kept in atlas units (texture-coordinate units, y up from
// the baseline); texScaleX/texScaleY and the caller's scales turn them into the
// caller's units.
#include <GL/glew.h>

#include <cstdint>

#include "math/countedptr.h"

constexpr int FONT_GLYPHS = 128;

struct GlyphCell {
    float u, v;           // top-left corner of the cell in the atlas
    float width, height;  // advance and bitmap height in atlas units
};

class FFontData {
public:
    uint32_t size;
    float heightScale;  // size / atlas height
    float avgAdvance;   // mean advance in atlas units
    GLuint texture;
    GlyphCell glyphs[FONT_GLYPHS];
    float left[FONT_GLYPHS];    // left bearing of each bitmap
    float bottom[FONT_GLYPHS];  // lower edge of each bitmap above the baseline
    float texScaleX;            // atlas width / used width
    float texScaleY;            // atlas height / used height

    // Needs a current GL context: makes the texture name.
    FFontData();
    ~FFontData();
    FFontData(const FFontData&) = delete;
    FFontData& operator=(const FFontData&) = delete;

    // Builds the atlas from a TrueType file at `size` points (96 dpi).
    void init(const char* fileName, unsigned size);

    // Draws text with its baseline origin at (x, y); returns the line height.
    float drawString(const char* text, float& x, float& y, float scaleX, float scaleY);

    // Width of the drawn text (the pen's travel) and the line height.
    void getRequiredSize(const char* text, float& width, float& height, float scaleX, float scaleY) const;
};

class FFont {
public:
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CountedPtr<FFontData> data;

    // Scales so that `chars` glyphs of average advance span `width`.
    void scaleToFitWidth(int chars, float width);
};

// A font on a new atlas built from fileName at `size` points, scaled so that
// one line is lineHeight high in the caller's units.
FFont loadFont(const char* fileName, unsigned size, float lineHeight);

// The text font of the whole program.
extern FFont font;

// Measures text with the global font and its scales.
void fontGetPreferredSize(const char* text, float& width, float& height);

// Draws text with the global font and its scales, baseline origin at (x, y),
// in `color` (the font's own colour unless given). Without font data nothing
// is drawn.
void drawText(const char* text, float x, float y, const float* color = font.color);
