/*
 * Shows up to three lines of text and an optional button in a banner at the top of the frame.
 * `show` sets the texts and `place` the frame's half sizes; both use `fit` to work out the width
 * and lay the banner out again. The button is kept apart from the children, so this code draws it,
 * forwards its events and deletes it.
 */
#include "widgets/result_banner.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/widget_text.h"

namespace {

constexpr float MARGIN = 1.0f / 240;
constexpr float COLOR[4] = {0.1f, 0.1f, 0.3f, 0.55f};
constexpr float HEADLINE_COLOR[4] = {1.0f, 0.85f, 0.3f, 1.0f};
constexpr float HEADLINE_SCALE = 1.25f;
// Across the top of the head-up frame under the status line, where it hides
// as little of the board as it can; the board shows through it.
constexpr float X = -0.56f, Y = 0.4f, W = 1.12f, H = 0.38f;
constexpr float TEXT_PAD = 0.03f;  // between the longest line and the border

// A label drawn larger than the font's size and in a colour of its own.
class ScaledLabel : public NStatic {
public:
    ScaledLabel(const char* text, float scale, const float* color)
        : NStatic(nullptr, text, ALIGN_CENTER), scale(scale), color(color) {}

    // Reports the scaled size, so the layout reserves the room the enlarged text covers: a width
    // of 0.4 becomes 0.5 at scale 1.25.
    int getPreferredSize(float& w, float& h) override {
        NStatic::getPreferredSize(w, h);
        w *= scale;
        h *= scale;
        return 1;
    }

    void draw() override {
        glPushMatrix();
        // The move comes before the scaling, so the label's position is not scaled along with its
        // letters.
        glTranslatef(x, y, 0);
        glScalef(scale, scale, 1);
        drawText(text, 0, 0, color);
        glPopMatrix();
    }

private:
    float scale;
    // Not owned: the array must outlive the label, as the constant HEADLINE_COLOR does.
    const float* color;
};

}  // namespace

ResultBanner::ResultBanner() : NWidget(nullptr, "Result", 0, 0, 0, 0) {
    for (int i = 0; i < 4; ++i) color[i] = COLOR[i];
    new NBorder("Game over", this, MARGIN, ALIGN_CENTER);
    headline = new ScaledLabel("", HEADLINE_SCALE, HEADLINE_COLOR);
    detail = new NStatic(nullptr, "", ALIGN_CENTER);
    hint = new NStatic(nullptr, "", ALIGN_CENTER);
    rematch = new NButton(nullptr, "rematch (N)");
    add(headline);
    add(detail);
    add(hint);

    HBoxLayoutManager* buttonRow = new HBoxLayoutManager();
    // The empty entries on both sides have the same numbers as the button, which keeps it in the
    // middle of its row.
    buttonRow->add(static_cast<Layoutable*>(nullptr), 0, 1);
    buttonRow->add(static_cast<Layoutable*>(rematch), 0, 1);
    buttonRow->add(static_cast<Layoutable*>(nullptr), 0, 1);
    VBoxLayoutManager* rows = new VBoxLayoutManager();
    rows->add(buttonRow, 0, 1);
    rows->add(static_cast<Layoutable*>(hint), 0, 1);
    rows->add(static_cast<Layoutable*>(detail), 0, 1);
    rows->add(static_cast<Layoutable*>(headline), 0, 1);
    setLayoutManager(rows);
    layout(X, Y, W, H);
}

ResultBanner::~ResultBanner() { delete rematch; }

void ResultBanner::show(const std::string& headlineText, const std::string& detailText, const std::string& hintText,
                        bool withButtonShown, const std::string& caption, const std::string& title) {
    const bool changed = std::strcmp(headline->text, headlineText.c_str()) != 0 ||
                         std::strcmp(detail->text, detailText.c_str()) != 0 ||
                         std::strcmp(hint->text, hintText.c_str()) != 0 ||
                         std::strcmp(rematch->label->text, caption.c_str()) != 0 || titleText != title;
    // Both flags are set before the early return, so the same texts can be shown again, or the
    // button switched on or off, without a new layout.
    shownNow = true;
    withButton = withButtonShown;
    if (!changed) return;
    headline->setText(headlineText.c_str());
    detail->setText(detailText.c_str());
    hint->setText(hintText.c_str());
    rematch->label->setText(caption.c_str());
    if (titleText != title && border && border->title) border->title->setText(title.c_str());
    titleText = title;
    fit();  // the labels centre on their new widths
}

void ResultBanner::place(float ex, float ey) {
    extentX = ex;
    extentY = ey;
    fit();
}

void ResultBanner::fit() {
    float widest = 0;
    for (NStatic* line : {headline, detail, hint}) {
        float w = 0, h = 0;
        line->getPreferredSize(w, h);
        widest = std::max(widest, w);
    }
    const float side = 2 * (MARGIN + TEXT_PAD);
    // The margins add about 0.068. A longest line of 1.0 gives 1.068, so W (1.12) holds; a line of
    // 1.2 gives 1.268. The frame's width less two margins is the upper limit, and wins even over
    // W.
    const float w = std::min(std::max(W, widest + side), 2 * extentX - 2 * MARGIN);
    // Keeps the distance to the frame's top fixed: the lower edge is at extentY - 0.6, so 0.4 for
    // a half height of 1 and 0.6 for 1.2.
    layout(-w / 2, extentY - (1 - Y), w, H);
}

void ResultBanner::hide() {
    shownNow = false;
    rematch->state = 0;
}

int ResultBanner::mouse(int button, int pressed, float px, float py) {
    if (!rematchShown() || !hit(px, py)) return 0;
    // The button's position is relative to the banner, so the banner's origin is taken off the
    // pointer's.
    return rematch->mouse(button, pressed, px - x, py - y);
}

int ResultBanner::motion(int button, int held, float px, float py) {
    if (!rematchShown() || !hit(px, py)) return 0;
    return rematch->motion(button, held, px - x, py - y);
}

void ResultBanner::draw() {
    if (!shownNow) return;
    NWidget::draw();
    if (!withButton) return;
    glPushMatrix();
    // Moves to the banner's origin for the same reason; the push and pop keep the shift from later
    // drawing.
    glTranslatef(x, y, 0);
    rematch->draw();
    glPopMatrix();
}
