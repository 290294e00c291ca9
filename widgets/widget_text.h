#pragma once
// Text as the widgets see it: measured and drawn with the global font and its
// scales, in font.color. Without font data a text measures 0 and draws nothing.

// L, the font's nominal line height in the caller's units.
float lineHeight();

// Drawn width of text.
float textWidth(const char* text);

// Width of the single character c.
float charWidth(char c);

// Draws text in font.color with its baseline origin at (x, y).
void drawText(const char* text, float x, float y);
