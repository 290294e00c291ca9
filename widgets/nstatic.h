#pragma once
// A text label: draws its text with the baseline at its lower-left corner,
// nothing else.
#include "widgets/nwidget.h"

class NStatic : public NWidget {
public:
    char* text;    // owned
    int capacity;  // characters the allocation holds, terminator not counted

    NStatic(NWidget* parent, const char* text, int alignment);
    ~NStatic() override;

    // Copies text in as plain characters, growing the allocation when needed.
    void setText(const char* text);

    // The text's drawn width and one line of height.
    int getPreferredSize(float& width, float& height) override;
    void draw() override;
};
