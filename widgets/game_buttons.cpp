#include "widgets/game_buttons.h"

#include "widgets/layout.h"
#include "widgets/nbutton.h"
#include "widgets/panel_style.h"

namespace {

// Under the options panel (y -0.25 to 0.25), above the chat box (up to -0.5)
// and below the move list; wide enough for each caption.
constexpr float X = -0.65f, Y = -0.44f, W = 1.3f, H = 0.16f;

}  // namespace

GameButtons::GameButtons() : NWidget(nullptr, "Game", 0, 0, 0, 0) {
    stylePanel(this, "Game");
    resign = new NButton(this, "resign");
    drawOffer = new NButton(this, "draw");
    rematch = new NButton(this, "rematch");
    takeBack = new NButton(this, "take back");
    HBoxLayoutManager* row = new HBoxLayoutManager();
    for (NButton* b : {resign, drawOffer, rematch, takeBack}) row->add(static_cast<Layoutable*>(b), 0, 1);
    setLayoutManager(row);
    layout(X, Y, W, H);
}
