/*
 * Rasterises a font file with FreeType into one RGBA atlas texture and draws text from it as
 * textured quads in immediate-mode OpenGL. FFontData::init renders the codes, packs their cells
 * and stores the metrics as fractions of the atlas. Drawing and measuring apply the same scale
 * factors to those metrics, so a string's measured width matches the pen's travel. loadFont
 * derives the scale from a wanted line height, while drawText and fontGetPreferredSize work on the
 * global font and draw or measure nothing until it holds data. Loading and drawing need a current
 * OpenGL context.
 */
#include "font/ffont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/image.h"
#include "gl/glhelpers.h"

FFont font;

namespace {

using Image8 = Image<unsigned char>;

constexpr int GLYPHS_PER_ROW = 12;
constexpr int CELL_GAP = 2;      // pixels between packed cells
constexpr int DPI = 96;

// Only codes that have a cell are drawn and measured; other bytes are skipped.
bool hasCell(char c) { return static_cast<unsigned char>(c) < FONT_GLYPHS; }

// What one rendered glyph contributes to the atlas.
struct RenderedGlyph {
    int advance = 0;  // whole pixels
    int rows = 0;
    int left = 0;
    int bottom = 0;   // bitmap top - rows
    int width = 0;    // bitmap width
    Image8 cell;      // empty when the glyph could not be rendered
};

// An RGBA cell as tall as max(rows, size): white where the glyph covers, with
// the coverage as alpha; everything else transparent black.
Image8 makeCell(const FT_Bitmap& bitmap, unsigned size) {
    // A blank glyph such as a space still gets a cell one pixel wide, which sets it apart from a
    // glyph that failed and has no cell.
    const int w = std::max(1, int(bitmap.width));
    const int h = int(std::max(unsigned(bitmap.rows), size));
    Image8 cell(w, h, 4);
    unsigned char* px = cell.getDataPtr();
    std::memset(px, 0, size_t(w) * size_t(h) * 4);
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return cell;
    for (int r = 0; r < int(bitmap.rows); ++r) {
        // A negative pitch means the rows are stored bottom first.
        const int stride = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        // With 10 rows stored bottom first, output row 0 reads stored row 9.
        const unsigned char* row =
            bitmap.buffer + size_t(bitmap.pitch < 0 ? int(bitmap.rows) - 1 - r : r) * size_t(stride);
        for (int k = 0; k < int(bitmap.width); ++k) {
            const unsigned char a = row[k];
            unsigned char* p = px + (size_t(r) * size_t(w) + size_t(k)) * 4;
            // White leaves the tint to the current colour when the texture is modulated; soft
            // edges come from alpha alone.
            p[0] = p[1] = p[2] = a ? 255 : 0;
            p[3] = a;
        }
    }
    return cell;
}

// Renders code c of the face; returns false (and prints why) when it cannot.
bool renderGlyph(FT_Face face, int c, unsigned size, RenderedGlyph& out) {
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(c)), 0) != 0) {
        std::fprintf(stderr, "FT_Load_Glyph failed");
        return false;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
        std::fprintf(stderr, "Get glyph failed, char %c\n", c);
        return false;
    }
    // The last argument lets FreeType replace the outline glyph with its bitmap and free the
    // outline. On failure the glyph is left as it was, so it must still be released.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0 ||
        glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        std::fprintf(stderr, "Glyph to bitmap failed, char %c\n", c);
        FT_Done_Glyph(glyph);
        return false;
    }
    const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    // Glyph advances are 16.16 fixed point and the factor is 1/65536, so 851968 becomes 13 pixels;
    // any fraction is cut off.
    out.advance = int(float(glyph->advance.x) * 1.52587890625e-05f);
    out.rows = int(bitmap.rows);
    out.left = bitmapGlyph->left;
    out.bottom = bitmapGlyph->top - int(bitmap.rows);
    out.width = int(bitmap.width);
    out.cell = makeCell(bitmap, size);
    FT_Done_Glyph(glyph);
    return true;
}

// Renders all codes; the cells of codes that fail stay empty.
void renderGlyphs(const char* fileName, unsigned size, std::vector<RenderedGlyph>& glyphs) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "init free type failed\n");
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fileName, 0, &face) != 0) {
        std::fprintf(stderr, "error loading file\n");
        FT_Done_FreeType(library);
        return;
    }
    // Sizes are passed in 1/64 points. At 96 DPI a size of 24 gives an em of 24 * 96 / 72 = 32
    // pixels.
    FT_Set_Char_Size(face, FT_F26Dot6(size) * 64, FT_F26Dot6(size) * 64, DPI, DPI);
    for (int c = 0; c < FONT_GLYPHS; ++c) {
        RenderedGlyph g;
        if (renderGlyph(face, c, size, g)) glyphs[size_t(c)] = g;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace

FFontData::FFontData()
    : size(24), heightScale(1.0f), avgAdvance(0.0f), texture(0), glyphs(), left(), bottom(), texScaleX(1.0f),
      texScaleY(1.0f) {
    glGenTextures(1, &texture);
}

FFontData::~FFontData() {
    if (texture) glDeleteTextures(1, &texture);
}

void FFontData::init(const char* fileName, unsigned size_) {
    if (texture == 0) glGenTextures(1, &texture);
    size = size_;

    std::vector<RenderedGlyph> rendered(FONT_GLYPHS);
    // If the font cannot be loaded, all entries keep zero metrics and a blank atlas is still
    // built.
    renderGlyphs(fileName, size, rendered);

    int widest = 0, tallest = 0;
    for (const RenderedGlyph& g : rendered) {
        widest = std::max(widest, g.width);
        tallest = std::max(tallest, g.rows);
    }
    // Room for two cells more than a row holds, plus a margin: a widest bitmap of 20 pixels gives
    // 14 * 20 + 28 = 308.
    const unsigned usedW = unsigned(GLYPHS_PER_ROW + 2) * unsigned(widest) + 28;
    const unsigned usedH = unsigned(GLYPHS_PER_ROW + 2) * unsigned(tallest) + 28;
    const int W = int(nlpo2(usedW));
    const int H = int(nlpo2(usedH));
    Image8 atlas(W, H, 4);
    std::memset(atlas.getDataPtr(), 0, size_t(W) * size_t(H) * 4);
    // These factors cancel the atlas padding: a width stored relative to W, times W / usedW, is
    // relative to usedW, so text size does not depend on the final texture size.
    texScaleX = float(W) / float(usedW);
    texScaleY = float(H) / float(usedH);
    heightScale = float(size) / float(H);
    // Cleared so that a repeated init does not add to the previous sum.
    avgAdvance = 0.0f;

    int x = 0;
    for (int c = 0; c < FONT_GLYPHS; ++c) {
        if (c % GLYPHS_PER_ROW == 0) x = 0;
        // Code 65 falls in row 5; with a tallest glyph of 30 pixels its cell starts at y = 5 * 32
        // = 160.
        const int y = (c / GLYPHS_PER_ROW) * (tallest + CELL_GAP);
        const RenderedGlyph& g = rendered[size_t(c)];
        if (g.cell.getWidth() > 0) atlas.setSubimage(x, y, g.cell);
        glyphs[c] = GlyphCell{float(x) / float(W), float(y) / float(H), float(g.advance) / float(W - 1),
                              float(g.rows) / float(H - 1)};
        left[c] = float(g.left) / float(W - 1);
        bottom[c] = float(g.bottom) / float(H - 1);
        avgAdvance += glyphs[c].width;
        x += g.advance + CELL_GAP;
    }
    // The factor is 1/128, turning the sum of advances into a mean per code.
    avgAdvance *= 0.0078125f;

    glBindTexture(GL_TEXTURE_2D, texture);
    std::printf("texture size is %dx%d\n", W, H);
    atlas.initTexture(GL_MODULATE);
}

// Draws with the baseline starting at (x, y) and returns the line height in the caller's units.
// Neither x nor y is changed, despite being references.
float FFontData::drawString(const char* text, float& x, float& y, float scaleX, float scaleY) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    // Fully transparent pixels are dropped, so the empty parts of a quad do not touch the depth
    // buffer either.
    glAlphaFunc(GL_GREATER, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glPushMatrix();
    glTranslatef(x, y, 0);
    // The pen below moves in unscaled atlas fractions and this matrix does the scaling;
    // getRequiredSize must multiply by the same factors.
    glScalef(scaleX * texScaleX, scaleY * texScaleY, 1);
    glBegin(GL_QUADS);
    float pen = 0.0f;
    for (const char* p = text; *p; ++p) {
        if (!hasCell(*p)) continue;
        const int c = static_cast<unsigned char>(*p);
        const GlyphCell& g = glyphs[c];
        const float x0 = pen + left[c];
        // Negative for descenders: a bitmap top of 5 with 8 rows reaches 3 pixels below the
        // baseline.
        const float y0 = bottom[c];
        // The atlas rows run downward: the glyph's bottom is at v + height.
        quadCorners(x0, y0, x0 + g.width, y0 + g.height, g.u, g.v + g.height, g.u + g.width, g.v);
        pen += g.width;
    }
    glEnd();
    glPopMatrix();
    glPopAttrib();
    return scaleY * heightScale * texScaleY;
}

void FFontData::getRequiredSize(const char* text, float& width, float& height, float scaleX, float scaleY) const {
    width = 0.0f;
    for (const char* p = text; *p; ++p)
        if (hasCell(*p)) width += scaleX * glyphs[static_cast<unsigned char>(*p)].width * texScaleX;
    height = texScaleY * heightScale * scaleY;
}

void FFont::scaleToFitWidth(int chars, float width) {
    if (!data.object || !data.count || *data.count == 0) {
        const char* file = std::strrchr(__FILE__, '/');
        std::printf("FFont::scaleToFitWidth(%s,%d) no fontData\n", file ? file + 1 : __FILE__, __LINE__);
        return;
    }
    // Fits by average advance, so a string of wide glyphs can still exceed the width. For 10
    // characters, a scaled average of 0.05 and a width of 100, the scale is 100 / 0.5 = 200.
    // Height changes with it.
    scaleX = scaleY = width / (float(chars) * data->avgAdvance * data->texScaleX);
}

FFont loadFont(const char* fileName, unsigned size, float lineHeight) {
    FFont f;
    f.data = CountedPtr<FFontData>(new FFontData());
    f.data->init(fileName, size);
    // Inverts the height formula of getRequiredSize, so a line measures exactly lineHeight: if the
    // product is 0.06, a height of 12 gives scale 200.
    f.scaleX = f.scaleY = lineHeight / (f.data->texScaleY * f.data->heightScale);
    return f;
}

void fontGetPreferredSize(const char* text, float& width, float& height) {
    if (!font.data.object) {
        width = height = 0.0f;
        return;
    }
    font.data->getRequiredSize(text, width, height, font.scaleX, font.scaleY);
}

// The colour must point to four floats, RGBA, and it stays the current OpenGL colour afterwards.
void drawText(const char* text, float x, float y, const float* color) {
    if (!font.data.object) return;
    glColor4fv(color);
    font.data->drawString(text, x, y, font.scaleX, font.scaleY);
}
