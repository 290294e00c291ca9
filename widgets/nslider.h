#pragma once
// A horizontal slider: a track with a square knob that a press or a drag
// moves, choosing an integer in [minValue, maxValue]. The game has no slider:
// only tests create one.
#include "widgets/nwidget.h"

class NSlider;

using SliderCallback = void (*)(NSlider* slider, int value);

class NSlider : public NWidget {
public:
    static int nsliders;  // live sliders; the last one deletes the shared textures
    // Left cap, right cap, middle of the track, knob; 0 until loaded.
    static unsigned sharedTex[4];

    int minValue, maxValue, value;
    SliderCallback callback = nullptr;

    NSlider(NWidget* parent, int minValue, int maxValue, int value);
    ~NSlider() override;

    // No preferred width (-1) and a height of 1/32.
    int getPreferredSize(float& width, float& height) override;
    int mouse(int button, int pressed, float x, float y) override;
    int motion(int button, int held, float x, float y) override;
    void draw() override;

    // Loads the four shared textures from the files pattern names for 0 to 3
    // (a printf pattern with one %d). Needs a GL context.
    static void initSharedTextures(const char* pattern);

private:
    // Sets value from a pointer x in the parent's frame and tells the callback.
    void slideTo(float px);
};
