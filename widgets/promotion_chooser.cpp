/*
 * Lays four buttons in a row, passes a click to `chosen` as a piece number, and draws a model over
 * each cell when `drawModel` is set. One flag gates both input and drawing. A click finds the
 * panel through the global pointer, so nothing is chosen while that pointer or `chosen` is null.
 */
#include "widgets/promotion_chooser.h"

#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"

PromotionChooser* promotionChooser = nullptr;

namespace {

constexpr float MARGIN = 1.0f / 240;
constexpr float COLOR[4] = {0.1f, 0.2f, 0.35f, 0.8f};
// Where the question shows: a promotion is chosen during the game.
constexpr float X = -0.6f, Y = 0.38f, W = 1.2f, H = 0.36f;
// A model stands in its cell clear of the cell's edges and of the key below it.
constexpr float MODEL_INSET = 0.02f, KEY_HEIGHT = 0.06f;

// The PieceKind values, as chess/board.h numbers them.
constexpr int PIECES[4] = {5, 1, 3, 2};
const char* const KEYS[4] = {"q", "r", "b", "n"};

void pieceClicked(NButton* button, int) {
    if (promotionChooser && promotionChooser->chosen) promotionChooser->chosen(button->value);
}

}  // namespace

PromotionChooser::PromotionChooser() : NWidget(nullptr, "Promotion", 0, 0, 0, 0) {
    for (int i = 0; i < 4; ++i) color[i] = COLOR[i];
    new NBorder("Promote the pawn to", this, MARGIN, ALIGN_CENTER);
    HBoxLayoutManager* row = new HBoxLayoutManager();
    for (int i = 0; i < 4; ++i) {
        pieces[i] = new NButton(nullptr, KEYS[i]);
        pieces[i]->label->alignment = ALIGN_LEFT | ALIGN_BOTTOM;
        // The value lets one callback serve all four cells. PIECES and KEYS must keep the same
        // order: index 0 pairs 5 with "q".
        pieces[i]->value = PIECES[i];
        pieces[i]->callback = pieceClicked;
        add(pieces[i]);
        row->add(static_cast<Layoutable*>(pieces[i]), 0, 1);
    }
    setLayoutManager(row);
    layout(X, Y, W, H);
}

int PromotionChooser::mouse(int button, int pressed, float px, float py) {
    return shownNow ? NWidget::mouse(button, pressed, px, py) : 0;
}

int PromotionChooser::motion(int button, int held, float px, float py) {
    return shownNow ? NWidget::motion(button, held, px, py) : 0;
}

void PromotionChooser::draw() {
    if (!shownNow) return;
    NWidget::draw();
    if (!drawModel) return;
    for (const NButton* cell : pieces) {
        // Cell positions are relative to the panel. With the panel at x -0.6, a cell at 0.3 starts
        // at -0.3 and its model at -0.28.
        const float x0 = x + cell->x, y0 = y + cell->y;
        drawModel(side, cell->value, x0 + MODEL_INSET, y0 + KEY_HEIGHT, x0 + cell->width - MODEL_INSET,
                  y0 + cell->height - MODEL_INSET);
    }
}
