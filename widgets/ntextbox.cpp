/*
 * Stores text in a growing buffer, breaks it into lines afresh at each draw, and shows panels for
 * a limited time. TextWidget measures the time since start, and timedPanelScale turns it into the
 * height at which the whole panel, children included, is drawn.
 */
#include "widgets/ntextbox.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "math/timestamp.h"
#include "widgets/widget_text.h"

namespace {

constexpr float LINE_SPACING = 1.4f;  // distance of lines in line heights
constexpr double FOLD_SECONDS = 0.3;  // time to unfold and to fold back

}  // namespace

std::vector<int> wrapLineStarts(const char* text, int length, float width, float (*charWidth)(char)) {
    std::vector<int> starts{0};
    float run = 0;
    // With characters 0.4 wide and a width of 1, "abcde" starts lines at 0, 2 and 4; the character
    // that overflows opens the next line, so run restarts at its width.
    for (int i = 0; i < length; ++i) {
        const float w = charWidth(text[i]);
        run += w;
        // A line never ends before its first character.
        if (run > width && i > starts.back()) {
            starts.push_back(i);
            run = w;
        }
    }
    return starts;
}

NTextBox::NTextBox(NWidget* parent_) : NWidget(parent_, "TextBox", 0, 0, 0, 0), buffer(new char[INITIAL_CAPACITY]) {
    buffer[0] = 0;
}

NTextBox::~NTextBox() { delete[] buffer; }

void NTextBox::append(const char* text) {
    const int added = int(std::strlen(text));
    const int needed = length + added + 1;
    if (capacity <= needed) {
        // Grows by 16 bytes, or to the exact need if that is more: from 16, 20 characters give 32
        // bytes and 40 give 41. text must not point into buffer, which is freed before text is
        // copied.
        const int grown = std::max(capacity + INITIAL_CAPACITY, needed);
        char* bigger = new char[size_t(grown)];
        std::memcpy(bigger, buffer, size_t(length) + 1);
        delete[] buffer;
        buffer = bigger;
        capacity = grown;
    }
    std::memcpy(buffer + length, text, size_t(added) + 1);
    length += added;
}

void NTextBox::clear() {
    length = 0;
    buffer[0] = 0;
}

void NTextBox::draw() {
    const float lineH = LINE_SPACING * lineHeight();
    float baseY = y + height - lineH;
    const std::vector<int> starts = wrapLineStarts(buffer, length, width, charWidth);
    for (size_t k = 0; k < starts.size(); ++k) {
        const int end = k + 1 < starts.size() ? starts[k + 1] : length;
        const std::string line(buffer + starts[k], size_t(end - starts[k]));
        drawText(line.c_str(), x, baseY);
        baseY -= lineH;
    }
}

// For a duration of 2, the scale is 0.5 at 0.15 s, 1 at 1 s and 0.5 again at 1.85 s. In a showing
// shorter than 0.6 s both folds can apply at once and multiply.
float timedPanelScale(double elapsed, double duration) {
    if (duration <= 0 || elapsed > duration) return 0;
    double scale = 1;
    if (elapsed < FOLD_SECONDS) scale *= elapsed / FOLD_SECONDS;
    if (duration - elapsed < FOLD_SECONDS) scale *= (duration - elapsed) / FOLD_SECONDS;
    return float(scale);
}

TextWidget::TextWidget(NWidget* parent_) : NWidget(parent_, "No Name", 0, 0, 0, 0), start(getTimeStamp()) {}

void TextWidget::draw() {
    const double elapsed = secondsSince(start);
    if (elapsed > duration) {
        duration = 0;
        return;
    }
    const float scale = timedPanelScale(elapsed, duration);
    if (scale <= 0) return;
    glPushMatrix();
    // Moving the lower edge to the origin and back keeps it fixed while the height scales.
    glTranslatef(x, y, 0);
    glScalef(1, scale, 1);
    glTranslatef(-x, -y, 0);
    NWidget::draw();
    glPopMatrix();
}
