#pragma once
// The computer player's level, in a row titled "Computer level" shown over
// the options panel: "-", the level with its rating (or the engine's name), "+". What the buttons do is the caller's callback.
#include "widgets/nwidget.h"

class NButton;
class NStatic;

class LevelChooser : public NWidget {
public:
    NButton* lower;  // children, left to right
    NStatic* name;
    NButton* higher;

    LevelChooser();

    // Shows the level's name, centred.
    void showLevel(const char* levelName);
};
