/*
 * Builds a panel with a line of text above two buttons and shows it on request. The caller may
 * repeat `ask` freely: only a changed text leads to new labels and a new layout. The visibility
 * flag gates mouse, motion and drawing, so a hidden question lets events pass by returning 0.
 */
#include "widgets/question_widget.h"

#include <cstring>

#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"

namespace {

constexpr float MARGIN = 1.0f / 240;
constexpr float COLOR[4] = {0.3f, 0.15f, 0.1f, 0.75f};
// Where the result banner shows after a game: a question comes only during one.
constexpr float X = -0.5f, Y = 0.54f, W = 1.0f, H = 0.22f;

bool differs(const char* shown, const std::string& wanted) { return std::strcmp(shown, wanted.c_str()) != 0; }

}  // namespace

QuestionWidget::QuestionWidget() : NWidget(nullptr, "Question", 0, 0, 0, 0) {
    for (int i = 0; i < 4; ++i) color[i] = COLOR[i];
    new NBorder("", this, MARGIN, ALIGN_CENTER);
    text = new NStatic(nullptr, "", ALIGN_CENTER);
    yes = new NButton(nullptr, "yes");
    no = new NButton(nullptr, "no");
    // The casts give the braced list a single element type, which the loop needs.
    for (NWidget* child : {static_cast<NWidget*>(text), static_cast<NWidget*>(yes), static_cast<NWidget*>(no)})
        add(child);

    HBoxLayoutManager* buttons = new HBoxLayoutManager();
    buttons->add(static_cast<Layoutable*>(yes), 0, 1);
    buttons->add(static_cast<Layoutable*>(no), 0, 1);
    VBoxLayoutManager* rows = new VBoxLayoutManager();
    // A vertical box stacks upward, so the buttons go in first to end up below the text.
    rows->add(buttons, 0, 1);
    rows->add(static_cast<Layoutable*>(text), 0, 1);
    setLayoutManager(rows);
    layout(X, Y, W, H);
}

void QuestionWidget::ask(const std::string& title, const std::string& question, const std::string& yesCaption,
                         const std::string& noCaption) {
    // Set before the comparison, so that a hidden question asked again with the same words still
    // appears.
    shownNow = true;
    // An unchanged question returns here and leaves the buttons' `state` as it is; a changed one
    // resets both to 0 below.
    if (!differs(border->title->text, title) && !differs(text->text, question) &&
        !differs(yes->label->text, yesCaption) && !differs(no->label->text, noCaption))
        return;
    border->title->setText(title.c_str());
    text->setText(question.c_str());
    yes->label->setText(yesCaption.c_str());
    no->label->setText(noCaption.c_str());
    yes->state = no->state = 0;
    layout(x, y, width, height);  // captions centre on their new widths
}

void QuestionWidget::hide() { shownNow = false; }

int QuestionWidget::mouse(int button, int pressed, float px, float py) {
    return shownNow ? NWidget::mouse(button, pressed, px, py) : 0;
}

int QuestionWidget::motion(int button, int held, float px, float py) {
    return shownNow ? NWidget::motion(button, held, px, py) : 0;
}

void QuestionWidget::draw() {
    if (shownNow) NWidget::draw();
}
