#include "widgets/level_chooser.h"

#include "widgets/layout.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/panel_style.h"

namespace {

// Over the options panel (y -0.25 to 0.25), wider than it for a level with
// its rating ("Level 8, about 1950") or an engine's name, and under the
// result banner (from 0.4).
constexpr float X = -0.5f, Y = 0.27f, W = 1.0f, H = 0.12f;

}  // namespace

LevelChooser::LevelChooser() : NWidget(nullptr, "Level", 0, 0, 0, 0) {
    stylePanel(this, "Computer level");
    lower = new NButton(this, "-");
    name = new NStatic(this, "", ALIGN_CENTER);
    higher = new NButton(this, "+");
    HBoxLayoutManager* row = new HBoxLayoutManager();
    row->add(static_cast<Layoutable*>(lower), 0, 1);
    row->add(static_cast<Layoutable*>(name), 0, 4);
    row->add(static_cast<Layoutable*>(higher), 0, 1);
    setLayoutManager(row);
    showLevel("classic");
}

void LevelChooser::showLevel(const char* levelName) {
    name->setText(levelName);
    layout(X, Y, W, H);  // the name centres on its new width
}
