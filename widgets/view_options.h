#pragma once
// A titled strip shown beside the options panel with the view's options the
// options panel has no row for: the check boxes "per-pixel lighting" and
// "coordinates", the "Theme" button and the "Volume" row. What they do is the caller's callback.
#include "widgets/nwidget.h"

class NButton;
class NCheckButton;
class NStatic;

class ViewOptions : public NWidget {
public:
    NCheckButton* perPixel;  // child
    NCheckButton* coordinates;
    NButton* theme;  // "Theme: <name>": a click steps to the next theme
    NButton* quieter;  // the "Volume" row: "-", the volume, "+"
    NStatic* volume;
    NButton* louder;

    // Shows the volume (0-100) in its row.
    void showVolume(int percent);

    ViewOptions();
};
