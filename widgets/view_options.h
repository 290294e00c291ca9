#pragma once
// A titled strip shown beside the options panel with the drawing options the
// options panel has no row for: the check box "per-pixel lighting". What it
// does is the caller's callback.
#include "widgets/nwidget.h"

class NCheckButton;

class ViewOptions : public NWidget {
public:
    NCheckButton* perPixel;  // child

    ViewOptions();
};
