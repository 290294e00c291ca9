#pragma once
// The moves of a game, numbered, one line per move number ("12. Nbd7 Qxh5+"),
// in a titled panel that scrolls: it follows the newest move unless the
// player has scrolled back, and keeps a marked move in view.
#include <string>
#include <vector>

#include "widgets/nwidget.h"

class MoveList : public NWidget {
public:
    // Mouse wheel buttons as GLUT reports them.
    static constexpr int WHEEL_UP = 3;
    static constexpr int WHEEL_DOWN = 4;

    MoveList();

    // The moves in order; the first is black's when blackFirst (a game from a
    // set-up position), numbered from firstNumber.
    void setMoves(const std::vector<std::string>& moves, bool blackFirst = false, int firstNumber = 1);
    // The move drawn on a highlight; -1 for none.
    void setMarked(int move);
    int marked() const { return markedMove; }

    int lineCount() const;
    // "1. e4 e5", "1... e5" for a first move of black's, "2. Nf3" while black's is to come.
    std::string lineText(int line) const;
    // Lines that fit in the panel, and the first one shown.
    int visibleLines() const;
    int firstShownLine() const;
    // Scrolls by whole lines (positive: toward the newest); scrolling to the
    // end follows the newest move again.
    void scroll(int lines);

    // Keeps the panel at the right edge of a head-up frame of half sizes
    // extentX by extentY, as tall as fits (placed for 1 x 1 when made).
    void place(float extentX, float extentY);

    // The wheel over the panel scrolls it; other buttons pass.
    int mouse(int button, int pressed, float x, float y) override;
    int motion(int, int, float, float) override { return 0; }
    void draw() override;

private:
    std::vector<std::string> moves;
    bool blackFirst = false;
    int firstNumber = 1;
    int markedMove = -1;
    int top = 0;         // first line shown while not following
    bool follow = true;  // the newest line stays in view

    float rightEdge = 0.98f, topEdge = 0.63f, bottomLimit = -0.26f;  // as place(1, 1)

    int lastTop() const;
    int lineOfMove(int move) const;
    // Widens the panel for the widest move and fits it to the frame.
    void fit();
};
