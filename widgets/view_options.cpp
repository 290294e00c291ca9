#include "widgets/view_options.h"

#include "widgets/layout.h"
#include "widgets/nbutton.h"
#include "widgets/panel_style.h"

namespace {

// Left of the options panel (x -0.3 to 0.3), level with its top, clear of
// the chat box and the game buttons below; wide enough for the caption.
constexpr float X = -0.98f, Y = 0.11f, W = 0.58f, H = 0.34f;

}  // namespace

ViewOptions::ViewOptions() : NWidget(nullptr, "View", 0, 0, 0, 0) {
    stylePanel(this, "View");
    perPixel = new NCheckButton(this, "per-pixel lighting");
    coordinates = new NCheckButton(this, "coordinates");
    theme = new NButton(this, "Theme: classic");
    VBoxLayoutManager* rows = new VBoxLayoutManager();
    // A vertical box stacks upward.
    rows->add(static_cast<Layoutable*>(theme), 0, 1);
    rows->add(static_cast<Layoutable*>(coordinates), 0, 1);
    rows->add(static_cast<Layoutable*>(perPixel), 0, 1);
    setLayoutManager(rows);
    layout(X, Y, W, H);
}
