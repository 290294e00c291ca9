#pragma once
// A titled strip shown beside the options panel with the view's options the
// options panel has no row for: the check boxes "per-pixel lighting" and
// "coordinates". What they do is the caller's callback.
#include "widgets/nwidget.h"

class NCheckButton;

class ViewOptions : public NWidget {
public:
    NCheckButton* perPixel;  // child
    NCheckButton* coordinates;

    ViewOptions();
};
