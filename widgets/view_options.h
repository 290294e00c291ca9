#pragma once
// A titled strip shown beside the options panel with the view's options the
// options panel has no row for: the check boxes "per-pixel lighting" and
// "coordinates", and the "Theme" button. What they do is the caller's callback.
#include "widgets/nwidget.h"

class NButton;
class NCheckButton;

class ViewOptions : public NWidget {
public:
    NCheckButton* perPixel;  // child
    NCheckButton* coordinates;
    NButton* theme;  // "Theme: <name>": a click steps to the next theme

    ViewOptions();
};
