/*
 * Maps a pointer position to an integer and the integer back to a knob position. The knob is as
 * wide as the slider is high, so both slideTo and draw work with a travel of width minus height.
 * The textures are shared by all sliders and counted through nsliders; until initSharedTextures
 * has run, the parts are drawn as plain coloured quads.
 */
#include "widgets/nslider.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/image.h"
#include "gl/glhelpers.h"
#include "widgets/widget_text.h"

int NSlider::nsliders = 0;
unsigned NSlider::sharedTex[4] = {0, 0, 0, 0};

namespace {

enum SliderTexture { LEFT_CAP, RIGHT_CAP, TRACK, KNOB };

constexpr float PREFERRED_HEIGHT = 1.0f / 32;
constexpr float IDLE_SHADE = 0.7f;  // the knob is dimmed unless pressed
constexpr float CAP_WIDTH = 1.01f;  // caps overlap the track a little, in heights

void drawTrackPart(unsigned texture, float x0, float y0, float x1, float y1, float repeatX) {
    if (texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    texturedQuad(x0, y0, x1, y1, 0, 0, repeatX, 1);
}

}  // namespace

// The maximum is raised to the minimum if it is smaller, since std::clamp needs ordered bounds: a
// range of 5 to 3 becomes 5 to 5. The members are declared in this order, so value is clamped to
// finished bounds.
NSlider::NSlider(NWidget* parent_, int minValue_, int maxValue_, int value_)
    : NWidget(parent_, "Slider", 0, 0, 0, 0), minValue(minValue_), maxValue(std::max(minValue_, maxValue_)),
      value(std::clamp(value_, minValue, maxValue)) {
    ++nsliders;
}

NSlider::~NSlider() {
    // Without loaded textures no GL call is made. Zeroing the names lets a later
    // initSharedTextures generate new ones.
    if (--nsliders == 0 && sharedTex[0]) {
        glDeleteTextures(4, sharedTex);
        std::fill(sharedTex, sharedTex + 4, 0u);
    }
}

void NSlider::initSharedTextures(const char* pattern) {
    // Names are generated once; a second call loads its images into the same four textures.
    if (!sharedTex[0]) glGenTextures(4, sharedTex);
    for (int i = 0; i < 4; ++i) {
        char path[512];
        std::snprintf(path, sizeof path, pattern, i);
        Image<unsigned char> image;
        image.readPNG(path);
        glBindTexture(GL_TEXTURE_2D, sharedTex[i]);
        image.initTexture(GL_MODULATE);
        // The track's s coordinate runs past 1 in draw, so its image has to repeat.
        if (i == TRACK || i == KNOB) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    }
}

int NSlider::getPreferredSize(float& w, float& h) {
    w = -1;
    h = PREFERRED_HEIGHT;
    return 1;
}

// Puts the knob's centre under the pointer. With x = 0, width 1, height 0.1 and a range of 0 to
// 10, px = 0.5 gives t = 0.5 and the value 5. The callback runs even if the value stays the same.
void NSlider::slideTo(float px) {
    const float travel = width - height;
    // A slider no wider than its knob has nowhere to slide.
    const double t = travel > 0 ? double(px - x - height / 2) / double(travel) : 0;
    // Computed in double, so a wide range cannot overflow int. Clamping comes before the
    // conversion, which drops the fraction: 4.9 becomes 4.
    const double v = double(minValue) + (double(maxValue) - double(minValue)) * t;
    value = int(std::clamp(v, double(minValue), double(maxValue)));
    if (callback) callback(this, value);
}

int NSlider::mouse(int, int pressed, float px, float py) {
    state = 0;
    if (!(pressed && hit(px, py))) return 0;
    state = 2;
    slideTo(px);
    return 1;
}

int NSlider::motion(int, int held, float px, float py) {
    // State 2 means that the press began on this slider. There is no hit test here, so the drag
    // goes on when the pointer strays off the track.
    if (held && state == 2) {
        slideTo(px);
        return 1;
    }
    state = hit(px, py) ? 1 : 0;
    return 0;
}

void NSlider::draw() {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(color);
    const float capW = height * CAP_WIDTH;
    const float y1 = y + height;
    drawTrackPart(sharedTex[LEFT_CAP], x, y, x + capW, y1, 1);
    // The image repeats once per height to stay square: width 1 and height 0.1 leave 0.8 of track,
    // or 8 repeats.
    drawTrackPart(sharedTex[TRACK], x + height, y, x + width - height, y1, (width - 2 * height) / height);
    drawTrackPart(sharedTex[RIGHT_CAP], x + width - capW, y, x + width, y1, 1);

    const float span = float(maxValue - minValue);
    // A range of a single value has no span to divide by; the knob then rests at the left end.
    const float t = span > 0 ? float(value - minValue) / span : 0;
    const float knobX = x + t * std::max(0.0f, width - height);
    const float shade = state == 2 ? 1.0f : IDLE_SHADE;
    glColor4f(color[0] * shade, color[1] * shade, color[2] * shade, color[3]);
    drawTrackPart(sharedTex[KNOB], knobX, y, knobX + height, y1, 1);
    if (state == 2) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", value);
        drawText(number, knobX + height, y);
    }
    glPopAttrib();
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) std::printf("Error: %s\n", reinterpret_cast<const char*>(gluErrorString(err)));
}
