#pragma once
// The choice of a promoting pawn's piece: four cells, queen, rook, bishop and
// knight, each showing the piece's model in the mover's colour and its key.
// A click calls `chosen` with the piece (chess/board.h PieceKind); the caller
// hides it.
#include "widgets/nwidget.h"

class NButton;

// Draws the model of `kind` for `team` standing in the rectangle (x0, y0) to
// (x1, y1) of the current head-up coordinates.
using DrawPieceModel = void (*)(int team, int kind, float x0, float y0, float x1, float y1);

class PromotionChooser : public NWidget {
public:
    NButton* pieces[4];  // children: QUEEN, ROOK, BISHOP, KNIGHT
    void (*chosen)(int piece) = nullptr;
    // The models in the cells; null: the cells show their keys only.
    DrawPieceModel drawModel = nullptr;

    PromotionChooser();

    // Shows the pieces of `team` (chess/board.h Team), the side promoting.
    void show(int team) {
        side = team;
        shownNow = true;
    }
    void hide() { shownNow = false; }
    bool shown() const { return shownNow; }

    // Nothing while hidden.
    int mouse(int button, int pressed, float x, float y) override;
    int motion(int button, int held, float x, float y) override;
    void draw() override;

private:
    bool shownNow = false;
    int side = 0;
};

extern PromotionChooser* promotionChooser;  // null until made
