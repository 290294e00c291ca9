/*
 * Runs push buttons and check boxes through pointer events and draws them. In a push button the
 * handlers set state, which draw turns into shade and scale; a check box leaves state alone and
 * shows its value. Both keep the caption in a child label, but the check box draws only the
 * label's text, at a position of its own.
 */
#include "widgets/nbutton.h"

#include <GL/glew.h>

#include <cstdio>

#include "gl/glhelpers.h"
#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nstatic.h"
#include "widgets/widget_text.h"

namespace {

constexpr float BUTTON_MARGIN = 1.0f / 240;
constexpr float IDLE_SHADE = 0.8f;     // idle buttons are drawn darker
constexpr float PRESSED_SCALE = 0.9f;  // pressed buttons shrink about their centre
const float CONTROL_COLOR[4] = {0.7f, 0.7f, 0.7f, 0.2f};

void buttonReleased() { std::printf("button released\n"); }

}  // namespace

NButton::NButton(NWidget* parent_, const char* caption) : NButton(parent_, "Button", caption, true) {}

NButton::NButton(NWidget* parent_, const char* widgetName, const char* caption, bool withBorder)
    : NWidget(parent_, widgetName, 0, 0, 0, 0), label(nullptr) {
    // The border hands itself to this widget, which then owns it. It has to exist before
    // setLayoutManager below, whose layout subtracts its margins.
    if (withBorder) new NBorder(nullptr, this, BUTTON_MARGIN, ALIGN_CENTER);
    VBoxLayoutManager* box = new VBoxLayoutManager();
    label = new NStatic(this, caption, ALIGN_CENTER);
    box->add(static_cast<Layoutable*>(label), 0, 1);
    setLayoutManager(box);
    for (int i = 0; i < 4; ++i) color[i] = CONTROL_COLOR[i];
}

NButton::~NButton() = default;

int NButton::mouse(int, int pressed, float px, float py) {
    // Cleared before the hit test, so a release outside returns the button to idle without a
    // callback.
    state = 0;
    if (!hit(px, py)) return 0;
    if (pressed) {
        state = 2;
        return 1;
    }
    buttonReleased();
    state = 1;
    if (callback) callback(this, value);
    return 1;
}

// When the pointer moves on to a neighbour, the parent's route asks this button first as its
// active child; that call clears the state before the neighbour sets its own.
int NButton::motion(int, int held, float px, float py) {
    state = 0;
    const int over = hit(px, py);
    if (over) state = held ? 2 : 1;
    return over;
}

void NButton::draw() {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    bindTexture();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (state == 0)
        glColor4f(color[0] * IDLE_SHADE, color[1] * IDLE_SHADE, color[2] * IDLE_SHADE, color[3]);
    else
        glColor4fv(color);
    glPushMatrix();
    // The origin moves to the centre so that the scale shrinks the button evenly: a width of 0.2
    // is drawn 0.18 wide with 0.01 free on each side.
    glTranslatef(x + width / 2, y + height / 2, 0);
    if (state == 2) glScalef(PRESSED_SCALE, PRESSED_SCALE, PRESSED_SCALE);
    const float hw = width / 2, hh = height / 2;
    texturedQuad(-hw, -hh, hw, hh, 0, 0, 1, 1);
    // Back to the lower-left corner, the origin that the border and the children expect.
    glTranslatef(-hw, -hh, 0);
    if (border) border->draw();
    for (NWidget* child : children) child->draw();
    glPopMatrix();
    glPopAttrib();
}

NCheckButton::NCheckButton(NWidget* parent_, const char* caption) : NButton(parent_, "CheckButton", caption, false) {}

float NCheckButton::getCheckWidth() const { return lineHeight() * 0.5f; }

float NCheckButton::getCheckBorderSize() const { return lineHeight() * 0.25f; }

int NCheckButton::getPreferredSize(float& w, float& h) {
    label->getPreferredSize(w, h);
    // Two gaps and the box add up to one line height, the same distance by which draw shifts the
    // caption.
    w += 2 * getCheckBorderSize() + getCheckWidth();
    return 1;
}

int NCheckButton::mouse(int, int pressed, float px, float py) {
    if (!hit(px, py)) return 0;
    if (pressed) {
        value = value == 0 ? 1 : 0;
        if (callback) callback(this, value);
    } else {
        buttonReleased();
    }
    return 1;
}

// Returning 0 leaves the motion to the siblings, and hovering never makes the check box its
// parent's active child.
int NCheckButton::motion(int, int, float, float) { return 0; }

void NCheckButton::draw() {
    const float box = getCheckWidth(), gap = getCheckBorderSize();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glPushMatrix();
    // A quarter line up, the half-line box sits in the middle of the line's height.
    glTranslatef(x + gap, y + gap, 0);
    glRectf(0, 0, box, box);
    if (value) {
        glColor3f(0, 0, 1);
        glRectf(box / 4, box / 4, box * 3 / 4, box * 3 / 4);
    }
    glPopMatrix();
    drawText(label->text, x + box + 2 * gap, y);
    glPopAttrib();
}
