#pragma once
// Text as the widgets see it: measured and drawn with the global font and its
// scales, in font.color. Without font data a text measures 0 and draws nothing.
#include "font/ffont.h"

// L, the font's nominal line height in the caller's units.
float lineHeight();

// Drawn width of text.
float textWidth(const char* text);

// Width of the single character c.
float charWidth(char c);

// Drawing goes through drawText of the font.
