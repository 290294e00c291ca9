#pragma once
// The widget base: a rectangle in its parent's frame (lower-left corner x, y;
// y up) that owns its children, its border and its layout manager. Children,
// border and layout live in the widget's local frame, whose origin is the
// widget's lower-left corner. Pointer events arrive in the parent's frame and
// are passed on shifted into the local frame.
#include <vector>

#include "math/countedptr.h"
#include "widgets/layoutable.h"

class NBorder;
class LayoutManager;

// A GL texture name that is deleted with its last reference.
struct TextureName {
    unsigned name = 0;
    TextureName();
    ~TextureName();
    TextureName(const TextureName&) = delete;
    TextureName& operator=(const TextureName&) = delete;
};

class NWidget : public Layoutable {
public:
    static int numCreated;
    static int numDestroyed;

    int state = 0;  // pointer state of buttons and sliders: 0 idle, 1 hovered, 2 pressed
    std::vector<NWidget*> children;  // owned; drawn and asked for events in order
    NWidget* parent;                 // not owned
    NBorder* border = nullptr;       // owned
    float color[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    char* name;                      // owned copy
    CountedPtr<TextureName> texture;  // background texture; empty for none
    float x, y, width, height;
    NWidget* activeChild = nullptr;  // the child that took the last pointer event
    LayoutManager* layoutManager = nullptr;  // owned

    // Adds itself to parent when one is given.
    NWidget(NWidget* parent, const char* name, float x, float y, float width, float height);
    ~NWidget() override;
    NWidget(const NWidget&) = delete;
    NWidget& operator=(const NWidget&) = delete;

    // Stores the rectangle, then lays out the content area (inside the
    // border's margins) with the layout manager.
    void layout(float x, float y, float width, float height) override;

    // Appends without checks; the child's parent is left as it is.
    virtual void add(NWidget* child);
    // Replaces (and deletes) the current border.
    virtual void add(NBorder* border);
    // Inclusive on every edge; (x, y) in the parent's frame.
    virtual int hit(float x, float y);
    // Routed to the children; nonzero when this widget or a descendant took
    // the event. button/pressed and button/held are as the GLUT callbacks give them.
    virtual int mouse(int button, int pressed, float x, float y);
    virtual int motion(int button, int held, float x, float y);
    // Background, border, then the children in order.
    virtual void draw();
    // Takes ownership and lays the widget out at (0, 0) with its size. The
    // previous manager is deleted unless it is nested in the new one.
    virtual void setLayoutManager(LayoutManager* manager);

    // Background texture from an image file. Needs a GL context.
    void initTexture(const char* fileName);

protected:
    // Binds the background texture, or disables texturing when there is none.
    void bindTexture();

private:
    template <class Event>
    int route(float px, float py, Event event);
};
