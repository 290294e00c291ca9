#pragma once
// Push button and check box. Neither passes pointer events to its children.
#include "widgets/nwidget.h"

class NStatic;
class NButton;

using ButtonCallback = void (*)(NButton* button, int value);

// Drawn darker while idle, in full colour when hovered or just released, and
// shrunk to 90 % while pressed. A release over it prints "button released"
// and calls the callback with the value.
class NButton : public NWidget {
public:
    int value = 0;
    NStatic* label;  // the caption, also a child
    ButtonCallback callback = nullptr;

    NButton(NWidget* parent, const char* caption);
    ~NButton() override;

    int mouse(int button, int pressed, float x, float y) override;
    int motion(int button, int held, float x, float y) override;
    void draw() override;
    virtual void setValue(int v) { value = v; }
    virtual int getValue() { return value; }

protected:
    // The caption centred in a vertical box; a border of 1/240 when withBorder.
    NButton(NWidget* parent, const char* widgetName, const char* caption, bool withBorder);
};

// A white box, with a blue mark while value is 1, and the caption beside it.
// It toggles on the press; the release over it only prints "button released".
class NCheckButton : public NButton {
public:
    NCheckButton(NWidget* parent, const char* caption);
    ~NCheckButton() override = default;

    // The caption's size, widened by the box and the gaps around it.
    int getPreferredSize(float& width, float& height) override;
    int mouse(int button, int pressed, float x, float y) override;
    int motion(int button, int held, float x, float y) override;
    void draw() override;

    float getCheckWidth() const;       // side of the box: half a line
    float getCheckBorderSize() const;  // gap around the box: a quarter line
};
