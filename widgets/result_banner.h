#pragma once
// The banner that tells how a game ended. It stays until the caller hides it
// (at the next game): a large headline ("White wins by checkmate"), a line on
// what it means for the player, a line on what to do next, and a rematch
// button while a rematch can be asked for.
#include <string>

#include "widgets/nwidget.h"

class NButton;
class NStatic;

class ResultBanner : public NWidget {
public:
    NStatic* headline;  // children, drawn large and gold
    NStatic* detail;
    NStatic* hint;
    NButton* rematch;   // owned; laid out with the children, shown only on request

    ResultBanner();
    ~ResultBanner() override;

    // Shows the banner with these lines, its border titled `title`; the
    // button, with `caption`, only with withButton.
    void show(const std::string& headline, const std::string& detail, const std::string& hint, bool withButton,
              const std::string& caption = "rematch (N)", const std::string& title = "Game over");
    void hide();
    // Keeps the banner at the top middle of a head-up frame of half sizes
    // extentX by extentY (placed for 1 x 1 when made).
    void place(float extentX, float extentY);
    bool shown() const { return shownNow; }
    bool rematchShown() const { return shownNow && withButton; }

    // Nothing while hidden; the button takes the events that hit it.
    int mouse(int button, int pressed, float x, float y) override;
    int motion(int button, int held, float x, float y) override;
    void draw() override;

private:
    bool shownNow = false;
    bool withButton = false;
    std::string titleText = "Game over";
    float extentX = 1, extentY = 1;

    // Wide enough for its longest line, centred at the top.
    void fit();
};
