#pragma once
// Multi-line text: a growing buffer drawn top to bottom, wrapped at character
// boundaries inside the box's width. Also the timed panel that shows a text
// box for a while, unfolding and folding back at the ends.
#include <sys/time.h>

#include <vector>

#include "widgets/nwidget.h"

// Indices where the lines of text[0..length) begin when characters are laid
// side by side and a line may be at most width wide. A character wider than
// the box gets a line of its own. Always holds at least one entry (0).
std::vector<int> wrapLineStarts(const char* text, int length, float width, float (*charWidth)(char));

class NTextBox : public NWidget {
public:
    static constexpr int INITIAL_CAPACITY = 16;

    char* buffer;  // owned, always zero-terminated
    int length = 0;
    int capacity = INITIAL_CAPACITY;  // bytes allocated

    explicit NTextBox(NWidget* parent);
    ~NTextBox() override;

    void append(const char* text);
    // Empties the text; the allocation stays.
    void clear();
    // Lines 1.4 line heights apart, the first one just below the top edge.
    // Lines that do not fit run below the box.
    void draw() override;
};

// Vertical scale of a timed panel elapsed seconds into its showing: it grows
// from 0 to 1 during the first 0.3 s and shrinks back during the last 0.3 s.
// 0 when the panel is not shown (a duration of 0 or less, or time run out).
float timedPanelScale(double elapsed, double duration);

class TextWidget : public NWidget {
public:
    NTextBox* textBox = nullptr;  // the child that holds the text
    timeval start;                // when the current showing began
    double duration = 0;          // seconds shown from start; 0 hides the panel

    explicit TextWidget(NWidget* parent);
    ~TextWidget() override = default;

    // Draws the panel scaled upward from its lower edge while it is shown;
    // once the time has run out, sets duration to 0.
    void draw() override;
};
