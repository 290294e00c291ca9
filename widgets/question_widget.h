#pragma once
// A question the player answers with a key or one of two buttons: a draw
// offer to accept or decline, a resignation to confirm. It stays until the
// caller hides it.
#include <string>

#include "widgets/nwidget.h"

class NButton;
class NStatic;

class QuestionWidget : public NWidget {
public:
    NStatic* text;  // children
    NButton* yes;
    NButton* no;

    QuestionWidget();

    // Shows the question under `title` with the two button captions. Asking
    // the question already shown changes nothing.
    void ask(const std::string& title, const std::string& text, const std::string& yesCaption,
             const std::string& noCaption);
    void hide();
    bool shown() const { return shownNow; }

    // Nothing while hidden.
    int mouse(int button, int pressed, float x, float y) override;
    int motion(int button, int held, float x, float y) override;
    void draw() override;

private:
    bool shownNow = false;
};
