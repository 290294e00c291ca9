#pragma once
// The options panel: from top to bottom the "Rules" row (a button naming the
// rules of the games this window hosts, which a click switches), the check
// boxes "labels" and "shadows", the player's name line, and the buttons "serve" and "connect",
// in a titled frame in the middle of the head-up frame. Their actions are
// given by the window (window/options_actions.h).
#include "widgets/nwidget.h"

class NButton;
class NCheckButton;
class NStatic;

class OptionsWidget : public NWidget {
public:
    NCheckButton* shadows;
    NCheckButton* labels;
    NStatic* nameLabel;
    NButton* rules;
    NButton* connect;
    NButton* serve;

    OptionsWidget();
    ~OptionsWidget() override = default;
};
