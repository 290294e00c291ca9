/*
 * Turns a widget's margins into layout space and into drawn strips. The owner's layout calls
 * computeRemainingSize, which may widen the top margin, and drawing then reads the same margins,
 * so layout has to come before the first draw.
 */
#include "widgets/nborder.h"

#include <GL/glew.h>

#include <algorithm>

#include "widgets/layout.h"
#include "widgets/nstatic.h"
#include "widgets/widget_text.h"

namespace {

constexpr float TITLE_LINES = 1.4f;  // height of the title band in lines

}  // namespace

// The title gets no parent, so it never joins the owner's children and the destructor here is what
// deletes it.
NBorder::NBorder(const char* title_, NWidget* owner_, float margin, int titleAlignment)
    : title(title_ ? new NStatic(nullptr, title_, titleAlignment) : nullptr),
      left(margin), top(margin), bottom(margin), right(margin), owner(owner_) {
    if (owner) owner->add(this);
}

NBorder::~NBorder() { delete title; }

void NBorder::computeRemainingSize(float& x, float& y, float& width, float& height) {
    // The margin only grows, so repeated layouts leave it steady: a line height of 0.05 gives a
    // band of 0.07.
    if (title) top = std::max(top, TITLE_LINES * lineHeight());
    x += left;
    y += bottom;
    width -= right + left;
    height -= bottom + top;
}

void NBorder::drawQuad(float x, float y, float width, float height) {
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + width, y);
    glVertex2f(x + width, y + height);
    glVertex2f(x, y + height);
    glEnd();
}

void NBorder::drawTitle() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (!title) return;
    const float W = owner ? owner->width : 0;
    const float H = owner ? owner->height : 0;
    // The cell stays two margins clear of either side: with W = 0.6 and margins of 0.01 it runs
    // from 0.02 to 0.58.
    placeInCell(title, 2 * left, H - top, W - 2 * (left + right), top);
    glPushMatrix();
    title->draw();
    glPopMatrix();
}

void NBorder::drawStrips(float sideHeight, float topY, float topHeight) {
    const float W = owner ? owner->width : 0;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(color);
    drawQuad(0, 0, left, sideHeight);
    drawQuad(W - right, 0, right, sideHeight);
    drawQuad(0, 0, W, bottom);
    drawQuad(0, topY, W, topHeight);
    drawTitle();
    glPopAttrib();
}

void NBorder::draw() {
    const float H = owner ? owner->height : 0;
    drawStrips(H, H - top, top);
}

// The top line, as thick as the bottom one, runs through the middle of the title band.
void NGroupBoxBorder::draw() {
    const float H = owner ? owner->height : 0;
    // With H = 0.5, top = 0.07 and bottom = 0.01 the line covers 0.465 to 0.475, and the sides
    // stop at its lower edge.
    drawStrips(H - top / 2, H - top / 2, bottom);
}
