#pragma once
// The look the game's panels share: a translucent blue-grey background and a
// border with the panel's caption.
#include "widgets/nborder.h"
#include "widgets/nwidget.h"

constexpr float PANEL_MARGIN = 1.0f / 240;
constexpr float PANEL_COLOR[4] = {0.3f, 0.3f, 0.5f, 0.4f};

// Gives `panel` the shared background and a border captioned `caption`.
inline void stylePanel(NWidget* panel, const char* caption) {
    for (int i = 0; i < 4; ++i) panel->color[i] = PANEL_COLOR[i];
    new NBorder(caption, panel, PANEL_MARGIN, ALIGN_CENTER);
}
