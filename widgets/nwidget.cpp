/*
 * Carries layout, pointer events and drawing down a tree of widgets. Layout stores the rectangle,
 * lets the border take its margins and gives the rest to the layout manager; events go through
 * route, and draw paints a widget before its children. Each step down shifts to the widget's
 * lower-left corner, so children never need their parent's position.
 */
#include "widgets/nwidget.h"

#include <GL/glew.h>

#include <cstring>

#include "image/image.h"
#include "gl/glhelpers.h"
#include "widgets/layout.h"
#include "widgets/nborder.h"

int NWidget::numCreated = 0;
int NWidget::numDestroyed = 0;

TextureName::TextureName() { glGenTextures(1, &name); }

TextureName::~TextureName() {
    if (name) glDeleteTextures(1, &name);
}

namespace {

char* copyText(const char* text) {
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

NWidget::NWidget(NWidget* parent_, const char* name_, float x_, float y_, float width_, float height_)
    : parent(parent_), name(copyText(name_ ? name_ : "")), x(x_), y(y_), width(width_), height(height_) {
    ++numCreated;
    // Runs while the child is still only an NWidget, so add must do no more than store the
    // pointer: virtual calls on the child would not reach its derived class yet.
    if (parent) parent->add(this);
}

NWidget::~NWidget() {
    delete layoutManager;
    // Children must come from new. A child does not remove itself from its parent's list, so it
    // has to be deleted through the parent.
    for (NWidget* child : children) delete child;
    delete border;
    delete[] name;
    ++numDestroyed;
}

void NWidget::layout(float x_, float y_, float width_, float height_) {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
    float cx = 0, cy = 0, cw = width, ch = height;
    if (border) border->computeRemainingSize(cx, cy, cw, ch);
    if (layoutManager) layoutManager->layout(cx, cy, cw, ch);
}

void NWidget::add(NWidget* child) { children.push_back(child); }

void NWidget::add(NBorder* border_) {
    if (border != border_) delete border;
    border = border_;
}

int NWidget::hit(float px, float py) { return px >= x && py >= y && px <= x + width && py <= y + height ? 1 : 0; }

// Shared by mouse and motion. A widget at (0.2, 0.1) passes a pointer at (0.5, 0.3) on as (0.3,
// 0.2). The child that took the last event is asked first, which keeps a drag with its slider;
// after that the first child to return nonzero wins.
template <class Event>
int NWidget::route(float px, float py, Event event) {
    if (!hit(px, py)) return 0;
    const float lx = px - x, ly = py - y;
    if (activeChild && event(activeChild, lx, ly)) return 1;
    for (NWidget* child : children) {
        if (event(child, lx, ly)) {
            activeChild = child;
            return 1;
        }
    }
    activeChild = nullptr;
    return 0;
}

int NWidget::mouse(int button, int pressed, float px, float py) {
    return route(px, py, [&](NWidget* w, float lx, float ly) { return w->mouse(button, pressed, lx, ly); });
}

int NWidget::motion(int button, int held, float px, float py) {
    return route(px, py, [&](NWidget* w, float lx, float ly) { return w->motion(button, held, lx, ly); });
}

void NWidget::bindTexture() {
    if (texture.object) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture.object->name);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void NWidget::draw() {
    glPushMatrix();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    bindTexture();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(color);
    texturedQuad(x, y, x + width, y + height, 0, 0, 1, 1);
    // Restored before the border and children are drawn, so this widget's texture, blending and
    // colour do not carry over to them.
    glPopAttrib();
    glTranslatef(x, y, 0);
    if (border) border->draw();
    for (NWidget* child : children) child->draw();
    glPopMatrix();
}

void NWidget::setLayoutManager(LayoutManager* manager) {
    // The old manager may have been nested in the new one, which now owns it.
    if (layoutManager != manager && !(manager && manager->owns(layoutManager))) delete layoutManager;
    layoutManager = manager;
    // This also moves the widget to (0, 0), so a widget with a position needs another layout call
    // afterwards.
    layout(0, 0, width, height);
}

void NWidget::initTexture(const char* fileName) {
    // Takes a fresh name instead of reloading the old one, so widgets that share the previous
    // texture keep their image.
    texture = CountedPtr<TextureName>(new TextureName());
    Image<unsigned char> image;
    image.readPNG(fileName);
    glBindTexture(GL_TEXTURE_2D, texture.object->name);
    image.initTexture(GL_MODULATE);
}
