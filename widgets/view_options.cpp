#include "widgets/view_options.h"

#include <string>

#include "widgets/layout.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/panel_style.h"

namespace {

// Left of the options panel (x -0.3 to 0.3), level with its top, clear of
// the chat box and the game buttons below; wide enough for the caption.
constexpr float X = -0.98f, Y = 0.11f, W = 0.58f, H = 0.44f;

}  // namespace

ViewOptions::ViewOptions() : NWidget(nullptr, "View", 0, 0, 0, 0) {
    stylePanel(this, "View");
    perPixel = new NCheckButton(this, "per-pixel lighting");
    coordinates = new NCheckButton(this, "coordinates");
    theme = new NButton(this, "Theme: classic");
    quieter = new NButton(this, "-");
    volume = new NStatic(this, "Volume 100", ALIGN_CENTER);
    louder = new NButton(this, "+");
    HBoxLayoutManager* volumeRow = new HBoxLayoutManager();
    volumeRow->add(static_cast<Layoutable*>(quieter), 0, 1);
    volumeRow->add(static_cast<Layoutable*>(volume), 0, 3);
    volumeRow->add(static_cast<Layoutable*>(louder), 0, 1);
    VBoxLayoutManager* rows = new VBoxLayoutManager();
    // A vertical box stacks upward.
    rows->add(volumeRow, 0, 1);
    rows->add(static_cast<Layoutable*>(theme), 0, 1);
    rows->add(static_cast<Layoutable*>(coordinates), 0, 1);
    rows->add(static_cast<Layoutable*>(perPixel), 0, 1);
    setLayoutManager(rows);
    layout(X, Y, W, H);
}

void ViewOptions::showVolume(int percent) {
    volume->setText(("Volume " + std::to_string(percent)).c_str());
    layout(X, Y, W, H);  // the number centres on its new width
}
