#include "widgets/game_buttons.h"

#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nbutton.h"

namespace {

constexpr float MARGIN = 1.0f / 240;
constexpr float COLOR[4] = {0.3f, 0.3f, 0.5f, 0.4f};
// Under the options panel (y -0.25 to 0.25), above the chat box (up to -0.5).
constexpr float X = -0.6f, Y = -0.44f, W = 1.2f, H = 0.16f;

}  // namespace

GameButtons::GameButtons() : NWidget(nullptr, "Game", 0, 0, 0, 0) {
    for (int i = 0; i < 4; ++i) color[i] = COLOR[i];
    new NBorder("Game", this, MARGIN, ALIGN_CENTER);
    resign = new NButton(this, "resign (R)");
    drawOffer = new NButton(this, "draw (D)");
    rematch = new NButton(this, "rematch (N)");
    takeBack = new NButton(this, "take back (u)");
    HBoxLayoutManager* row = new HBoxLayoutManager();
    for (NButton* b : {resign, drawOffer, rematch, takeBack}) row->add(static_cast<Layoutable*>(b), 0, 1);
    setLayoutManager(row);
    layout(X, Y, W, H);
}
