#pragma once
// Anything a layout manager can place: widgets and nested layout managers.

// Where an item sits inside its cell when it reports a preferred size (y up).
// Within an axis the first bit listed wins: LEFT over RIGHT over HCENTER,
// BOTTOM over TOP over VCENTER.
constexpr int ALIGN_LEFT = 0x01;
constexpr int ALIGN_RIGHT = 0x02;
constexpr int ALIGN_HCENTER = 0x04;
constexpr int ALIGN_TOP = 0x08;
constexpr int ALIGN_BOTTOM = 0x10;
constexpr int ALIGN_VCENTER = 0x20;
constexpr int ALIGN_CENTER = ALIGN_HCENTER | ALIGN_VCENTER;

class Layoutable {
public:
    int alignment = 0;

    virtual ~Layoutable() = default;
    virtual void layout(float x, float y, float width, float height) = 0;
    // Nonzero when a preferred size was written.
    virtual int getPreferredSize(float& /*width*/, float& /*height*/) { return 0; }
    virtual void setAlignment(int a) { alignment = a; }
    virtual int getAlignment() { return alignment; }
};
