#pragma once
// Margins around a widget's content area, drawn as four translucent strips,
// with an optional title centred in the top band. Not a widget: its owner
// holds it and lays out and draws it.
class NStatic;
class NWidget;

class NBorder {
public:
    NStatic* title;  // owned; null without a title
    float left, top, bottom, right;
    NWidget* owner;  // not owned: the owner owns the border
    float color[4] = {0.6f, 0.6f, 0.6f, 0.4f};

    // Gives itself to owner when one is given. title may be null.
    NBorder(const char* title, NWidget* owner, float margin, int titleAlignment);
    NBorder(const NBorder&) = delete;
    NBorder& operator=(const NBorder&) = delete;

    // Shrinks the content area by the margins; a title first widens the top
    // margin to 1.4 lines.
    virtual void computeRemainingSize(float& x, float& y, float& width, float& height);
    virtual void drawQuad(float x, float y, float width, float height);
    // Strips and title in the owner's local frame.
    virtual void draw();
    // Virtual so that a group-box border is destroyed whole through its base.
    virtual ~NBorder();

protected:
    // Places the title in the top band and draws it.
    void drawTitle();
    // The strips in the border colour, then the title: the side strips rise
    // sideHeight from the bottom, and the top strip covers topY to topY + topHeight.
    void drawStrips(float sideHeight, float topY, float topHeight);
};

// Frames the owner as a group box: the top line runs through the title band.
// Nothing creates one, neither the game nor its tests.
class NGroupBoxBorder : public NBorder {
public:
    using NBorder::NBorder;
    void draw() override;
};
