/*
 * Keeps a private copy of a label's text, measures it for layout and draws it. The constructor
 * takes null as empty text, while setText needs a real string.
 */
#include "widgets/nstatic.h"

#include <GL/glew.h>

#include <cstring>

#include "widgets/widget_text.h"

NStatic::NStatic(NWidget* parent_, const char* text_, int alignment_)
    : NWidget(parent_, "Slider", 0, 0, 0, 0), text(nullptr), capacity(0) {
    alignment = alignment_;
    const char* t = text_ ? text_ : "";
    capacity = int(std::strlen(t));
    text = new char[size_t(capacity) + 1];
    std::memcpy(text, t, size_t(capacity) + 1);
}

NStatic::~NStatic() { delete[] text; }

void NStatic::setText(const char* newText) {
    const int length = int(std::strlen(newText));
    // The allocation never shrinks: after "shadows" (7), "serve" fits in place, while a text of 10
    // characters gets a new array.
    if (capacity < length) {
        delete[] text;
        text = new char[size_t(length) + 1];
        capacity = length;
    }
    std::memcpy(text, newText, size_t(length) + 1);
}

int NStatic::getPreferredSize(float& w, float& h) {
    w = textWidth(text);
    h = lineHeight();
    return 1;
}

void NStatic::draw() {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    drawText(text, x, y);
    glPopAttrib();
}
