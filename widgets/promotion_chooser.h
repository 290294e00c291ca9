#pragma once
// The choice of a promoting pawn's piece: four buttons, queen, rook, bishop
// and knight, each naming its key. A click calls `chosen` with the piece
// (chess/board.h PieceKind); the caller hides it.
#include "widgets/nwidget.h"

class NButton;

class PromotionChooser : public NWidget {
public:
    NButton* pieces[4];  // children: QUEEN, ROOK, BISHOP, KNIGHT
    void (*chosen)(int piece) = nullptr;

    PromotionChooser();

    void show() { shownNow = true; }
    void hide() { shownNow = false; }
    bool shown() const { return shownNow; }

    // Nothing while hidden.
    int mouse(int button, int pressed, float x, float y) override;
    int motion(int button, int held, float x, float y) override;
    void draw() override;

private:
    bool shownNow = false;
};

extern PromotionChooser* promotionChooser;  // null until made
