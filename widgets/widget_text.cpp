/*
 * Measures text with the global font; a character is measured as a one-letter string, and the line
 * height is 0 without font data.
 */
#include "widgets/widget_text.h"

#include <GL/glew.h>

#include "font/ffont.h"

float lineHeight() {
    if (!font.data.object) return 0;
    return font.data->texScaleY * font.data->heightScale * font.scaleY;
}

float textWidth(const char* text) {
    float width = 0, height = 0;
    fontGetPreferredSize(text, width, height);
    return width;
}

float charWidth(char c) {
    const char text[2] = {c, 0};
    return textWidth(text);
}
