#pragma once
// The game's actions as buttons, in a titled row shown under the options
// panel: resign, offer or accept a draw, ask for or accept a rematch, take a
// move back. What each does is the caller's callback.
#include "widgets/nwidget.h"

class NButton;

class GameButtons : public NWidget {
public:
    NButton* resign;  // children, left to right
    NButton* drawOffer;
    NButton* rematch;
    NButton* takeBack;

    GameButtons();
};
