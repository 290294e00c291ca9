// Widget behaviour that needs no GL context: hit testing, event routing,
// ownership, control states and the text box. Without font data every text
// measures 0 wide and 0 high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nbutton.h"
#include "widgets/nslider.h"
#include "widgets/nstatic.h"
#include "widgets/ntextbox.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// The rectangle runs from (0.1, 0.2) to (0.4, 0.6), position plus size. Points on an edge or
// corner must count as hit, and points a thousandth outside must miss.
TEST(Widget, HitIsInclusiveOnEveryEdge) {
    NWidget w(nullptr, "w", 0.1f, 0.2f, 0.3f, 0.4f);
    struct Case {
        float x, y;
        int hit;
    } cases[] = {
        {0.1f, 0.2f, 1},  {0.4f, 0.6f, 1},  {0.1f, 0.6f, 1},   {0.4f, 0.2f, 1},  {0.25f, 0.2f, 1},
        {0.25f, 0.6f, 1}, {0.1f, 0.4f, 1},  {0.4f, 0.4f, 1},   {0.25f, 0.4f, 1}, {0.099f, 0.4f, 0},
        {0.401f, 0.4f, 0}, {0.25f, 0.199f, 0}, {0.25f, 0.601f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(w.hit(c.x, c.y), c.hit) << c.x << ", " << c.y;

    // With no width or height the near and far edges coincide, so inclusive edges leave exactly
    // one point that hits.
    NWidget point(nullptr, "point", 0.5f, 0.5f, 0, 0);
    EXPECT_EQ(point.hit(0.5f, 0.5f), 1);
    EXPECT_EQ(point.hit(0.5f, 0.50001f), 0);
}

TEST(Widget, SetLayoutManagerMovesTheWidgetToTheOriginWithItsSize) {
    NWidget w(nullptr, "w", 0.3f, 0.4f, 0.5f, 0.6f);
    NWidget* child = new NWidget(&w, "child", 0, 0, 0, 0);
    VBoxLayoutManager* box = new VBoxLayoutManager();
    // The manager only places the child. The child is still owned by w through its parent pointer.
    box->add(static_cast<Layoutable*>(child), 0, 1);
    w.setLayoutManager(box);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_FLOAT_EQ(w.width, 0.5f);
    EXPECT_FLOAT_EQ(w.height, 0.6f);
    // No layout() call has been made yet, so installing a manager must itself lay out the
    // children, using the size the widget already had.
    EXPECT_FLOAT_EQ(child->width, 0.5f);
    // A border's margins shrink the area the layout gets, in the local frame.
    new NBorder(nullptr, &w, 0.05f, 0);
    // The widget moves to (1, 1), yet the child lands at 0.05, the margin alone, because children
    // live in the widget's own frame. The margin comes off both sides: 0.5 - 2 * 0.05 = 0.4 wide
    // and 0.6 - 2 * 0.05 = 0.5 high.
    w.layout(1, 1, 0.5f, 0.6f);
    EXPECT_FLOAT_EQ(child->x, 0.05f);
    EXPECT_FLOAT_EQ(child->y, 0.05f);
    EXPECT_FLOAT_EQ(child->width, 0.4f);
    EXPECT_FLOAT_EQ(child->height, 0.5f);
}

// Wrapping a widget's layout in a new outer one: the old manager now belongs to
// the new one and must survive the swap, still placing the child.
TEST(Widget, SetLayoutManagerKeepsTheOldManagerNestedInTheNewOne) {
    // The counter is static and keeps running across tests, so only differences from this starting
    // value mean anything.
    const int managersDestroyed = LayoutManager::numDestroyed;
    NWidget* w = new NWidget(nullptr, "w", 0, 0, 1, 1);
    NWidget* child = new NWidget(w, "child", 0, 0, 0, 0);
    VBoxLayoutManager* inner = new VBoxLayoutManager();
    inner->add(static_cast<Layoutable*>(child), 0, 1);
    w->setLayoutManager(inner);
    HBoxLayoutManager* outer = new HBoxLayoutManager();
    // A null entry is a blank that still takes its share. With two equal entries the 0.8 width
    // splits into 0.4 each, which puts the child at x = 0.4.
    outer->add(static_cast<Layoutable*>(nullptr), 0, 1);
    outer->add(inner, 0, 1);
    // The inner manager has to be inside the outer one before this call. A replaced manager that
    // is not nested is deleted, as OwnsChildrenBorderAndLayout checks.
    w->setLayoutManager(outer);
    EXPECT_EQ(LayoutManager::numDestroyed, managersDestroyed) << "the nested manager was deleted";
    w->layout(0, 0, 0.8f, 0.4f);
    EXPECT_FLOAT_EQ(child->x, 0.4f);
    EXPECT_FLOAT_EQ(child->width, 0.4f);
    EXPECT_FLOAT_EQ(child->height, 0.4f);
    delete w;
    EXPECT_EQ(LayoutManager::numDestroyed - managersDestroyed, 2) << "both go with the widget, once each";
}

// A child that logs the events it is offered and takes them when told to.
class Probe : public NWidget {
public:
    // Shared by sibling probes, so the entries show the order in which they were asked. Not owned:
    // the vector has to outlive the probes.
    std::vector<std::string>* log;
    bool takes = false;
    Probe(NWidget* parent, const char* name, std::vector<std::string>* log_)
        : NWidget(parent, name, 0, 0, 1, 1), log(log_) {}
    // Logs before answering, so refusals show up too. std::to_string gives six decimals and the
    // first four characters are kept, so 0.5 is logged as "0.50".
    int mouse(int, int, float px, float py) override {
        log->push_back(std::string(name) + " " + std::to_string(px).substr(0, 4) + " " +
                       std::to_string(py).substr(0, 4));
        return takes;
    }
    int motion(int, int, float, float) override {
        log->push_back(std::string(name) + " motion");
        return takes;
    }
};

// A panel drops events outside its rectangle, shifts the rest into its own frame and offers them
// to the active child first, then to the children in order. Whoever takes the event becomes
// active, and if nobody does the active child is reset to null.
TEST(Widget, EventsAreRoutedThroughTheActiveChild) {
    std::vector<std::string> log;
    // Covers 1 to 3 on both axes, so a child sees each coordinate reduced by 1. Declared after the
    // log, it is destroyed first, along with its probes.
    NWidget panel(nullptr, "panel", 1, 1, 2, 2);
    Probe* a = new Probe(&panel, "a", &log);
    Probe* b = new Probe(&panel, "b", &log);

    EXPECT_EQ(panel.mouse(0, 1, 0.5f, 1.5f), 0) << "outside the panel";
    EXPECT_TRUE(log.empty()) << "no child is asked when the panel is missed";

    b->takes = true;
    // The local point (0.5, 1.5) lies below both probes, which are 1 high, and they are asked all
    // the same: the panel tests only its own rectangle and leaves each child to judge its own.
    EXPECT_EQ(panel.mouse(0, 1, 1.5f, 2.5f), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a 0.50 1.50", "b 0.50 1.50"})) << "shifted into the panel's frame";
    EXPECT_EQ(panel.activeChild, b);

    log.clear();
    EXPECT_EQ(panel.mouse(0, 0, 1, 1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b 0.00 0.00"})) << "the active child is asked first";

    log.clear();
    b->takes = false;
    a->takes = true;
    // Motion moves the active child just as a press does. b is asked only once here because a
    // comes earlier in the list and takes the event before the loop gets back to b.
    EXPECT_EQ(panel.motion(0, 0, 1, 1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b motion", "a motion"}))
        << "a refusal by the active child goes to the children in order";
    EXPECT_EQ(panel.activeChild, a);

    log.clear();
    a->takes = false;
    EXPECT_EQ(panel.mouse(0, 1, 3, 3), 0) << "hit, but no child takes it";
    EXPECT_EQ(panel.activeChild, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a 2.00 2.00", "a 2.00 2.00", "b 2.00 2.00"}))
        << "the active child is asked again among all children";
    log.clear();
    // No child is active after the refusal above, so the first round is skipped and each child is
    // asked once.
    panel.mouse(0, 1, 3, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a 2.00 2.00", "b 2.00 2.00"}));
}

TEST(Widget, OwnsChildrenBorderAndLayout) {
    // Taken before anything is created, so the last checks can demand that each widget made here,
    // both border titles included, is destroyed exactly once.
    const int created = NWidget::numCreated, destroyed = NWidget::numDestroyed;
    const int managersDestroyed = LayoutManager::numDestroyed;
    NWidget* top = new NWidget(nullptr, "top", 0, 0, 1, 1);
    NWidget* child = new NWidget(top, "child", 0, 0, 1, 1);
    new NWidget(child, "grandchild", 0, 0, 1, 1);
    // The border attaches itself to top and passes to its ownership, so the pointer need not be
    // kept. Its title is a widget too and raises the count.
    new NBorder("first", top, 0.01f, ALIGN_CENTER);
    EXPECT_EQ(NWidget::numCreated - created, 4) << "three widgets and a title";
    new NBorder("second", top, 0.02f, ALIGN_CENTER);
    EXPECT_EQ(NWidget::numDestroyed - destroyed, 1) << "a second border replaces the first and its title";
    EXPECT_EQ(top->border->title->text, std::string("second"));
    top->setLayoutManager(new HBoxLayoutManager());
    top->setLayoutManager(new VBoxLayoutManager());
    EXPECT_EQ(LayoutManager::numDestroyed - managersDestroyed, 1) << "a replaced layout manager is deleted";
    delete top;
    EXPECT_EQ(NWidget::numCreated - created, NWidget::numDestroyed - destroyed);
    EXPECT_EQ(LayoutManager::numDestroyed - managersDestroyed, 2);
}

// recordCallback has no object to keep state in, so these hold what it last received. They are
// shared by the button tests, and each test resets calls before counting.
NButton* lastButton = nullptr;
int lastValue = -1;
int calls = 0;
void recordCallback(NButton* b, int v) {
    lastButton = b;
    lastValue = v;
    ++calls;
}

TEST(Button, PressAndReleaseOverIt) {
    NWidget panel(nullptr, "panel", 0, 0, 2, 2);
    NButton* button = new NButton(&panel, "serve");
    // The button spans (0.5, 0.5) to (0.9, 0.7). Events go straight to it, not through the panel,
    // so the coordinates below are compared with this rectangle directly.
    button->layout(0.5f, 0.5f, 0.4f, 0.2f);
    button->callback = recordCallback;
    button->setValue(7);
    calls = 0;

    // Each capture has to be closed by GetCapturedStdout() before the next one starts, since
    // googletest allows only one at a time.
    CaptureStdout();
    // A press only puts the button in state 2. The callback waits for the release over the button,
    // which passes on the value and leaves state 1.
    EXPECT_EQ(button->mouse(0, 1, 0.6f, 0.6f), 1);
    EXPECT_EQ(button->state, 2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(button->mouse(0, 0, 0.9f, 0.7f), 1) << "the corner counts";
    EXPECT_EQ(GetCapturedStdout(), "button released\n");
    EXPECT_EQ(button->state, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastButton, button);
    EXPECT_EQ(lastValue, 7);

    CaptureStdout();
    EXPECT_EQ(button->mouse(0, 1, 0.2f, 0.6f), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(button->state, 0);

    // State follows from the held flag and the position alone: 2 when held over the button, 1 when
    // merely over it, 0 elsewhere. The first row reaches 2 although the last press missed.
    struct Move {
        int held;
        float x;
        int taken, state;
    } moves[] = {{1, 0.6f, 1, 2}, {0, 0.6f, 1, 1}, {1, 0.2f, 0, 0}, {0, 0.2f, 0, 0}};
    for (const Move& m : moves) {
        EXPECT_EQ(button->motion(0, m.held, m.x, 0.6f), m.taken) << m.held << " " << m.x;
        EXPECT_EQ(button->state, m.state) << m.held << " " << m.x;
    }
}

TEST(Button, CaptionIsAChildAndTheButtonHasABorder) {
    NButton button(nullptr, "connect");
    NCheckButton check(nullptr, "labels");
    ASSERT_EQ(button.children.size(), 1u);
    // The label pointer is a shortcut to the caption, which is an ordinary child.
    EXPECT_EQ(button.children[0], button.label);
    EXPECT_EQ(button.label->text, std::string("connect"));
    EXPECT_EQ(button.label->alignment, ALIGN_CENTER);
    EXPECT_NE(button.border, nullptr);
    EXPECT_FLOAT_EQ(button.border->left, 1.0f / 240);
    EXPECT_EQ(check.border, nullptr);
    EXPECT_EQ(std::string(button.name), "Button");
    EXPECT_EQ(std::string(check.name), "CheckButton");
    EXPECT_FLOAT_EQ(check.color[3], 0.2f);
}

TEST(CheckButton, TogglesOnThePressOnly) {
    NCheckButton check(nullptr, "shadows");
    check.layout(0, 0, 0.5f, 0.1f);
    check.callback = recordCallback;
    calls = 0;
    // Steps share one button, so value and calls carry over from row to row. A press inside flips
    // the value and calls back, while a release never changes it. The press at 0.5 is on the right
    // edge and still counts.
    struct Step {
        int pressed;
        float x;
        int taken, value, calls;
        const char* printed;
    } steps[] = {
        {1, 0.2f, 1, 1, 1, ""},
        {0, 0.2f, 1, 1, 1, "button released\n"},
        {1, 0.6f, 0, 1, 1, ""},
        {1, 0.5f, 1, 0, 2, ""},
        {0, 0.6f, 0, 0, 2, ""},
    };
    for (const Step& s : steps) {
        CaptureStdout();
        EXPECT_EQ(check.mouse(0, s.pressed, s.x, 0.05f), s.taken) << s.pressed << " " << s.x;
        EXPECT_EQ(GetCapturedStdout(), s.printed);
        EXPECT_EQ(check.getValue(), s.value);
        EXPECT_EQ(calls, s.calls);
        EXPECT_EQ(check.state, 0);
    }
    // The callback receives the value after the toggle: the second press switched it from 1 to 0.
    EXPECT_EQ(lastValue, 0);
    EXPECT_EQ(check.motion(1, 1, 0.2f, 0.05f), 0);
}

TEST(Static, SetTextGrowsAndKeepsPlainCharacters) {
    NStatic label(nullptr, "Name:", 0);
    // Capacity counts characters without the terminator: "Name:" has 5.
    EXPECT_EQ(label.capacity, 5);
    EXPECT_EQ(std::string(label.name), "Slider");
    label.setText("ab");
    EXPECT_EQ(label.capacity, 5) << "a shorter text reuses the allocation";
    EXPECT_EQ(std::string(label.text), "ab");
    // Percent signs must come through literally, so the text is copied and never used as a format
    // string.
    label.setText("Name:100% %s sure");
    EXPECT_EQ(label.capacity, 17);
    EXPECT_EQ(std::string(label.text), "Name:100% %s sure");
}

// The need is the old length plus the new characters plus one for the terminator. The buffer grows
// unless that is below the capacity, to the larger of capacity + 16 and the need: 10 + 6 + 1 = 17
// gives 32, while 10 + 50 + 1 = 61 exceeds 32 and gives 61.
TEST(TextBox, CapacityGrowsWhenTheTextNeedsIt) {
    struct Case {
        const char* appended;
        int capacity;
    } cases[] = {
        {"123456", 32},  // needs 17
        {"12345", 32},   // needs 16: the capacity itself is not enough
        {"1234", 16},    // needs 15
        {"12345678901234567890123456789012345678901234567890", 61},  // needs 61, more than 16 extra
    };
    for (const Case& c : cases) {
        NTextBox box(nullptr);
        EXPECT_EQ(box.capacity, 16);
        box.append("0123456789");
        EXPECT_EQ(box.capacity, 16);
        box.append(c.appended);
        EXPECT_EQ(box.capacity, c.capacity) << c.appended;
        EXPECT_EQ(std::string(box.buffer), std::string("0123456789") + c.appended);
        EXPECT_EQ(box.length, 10 + int(std::string(c.appended).size()));
    }
    NTextBox box(nullptr);
    box.append("0123456789012345678901234");
    const int capacity = box.capacity;
    box.clear();
    EXPECT_EQ(box.length, 0);
    EXPECT_EQ(std::string(box.buffer), "");
    EXPECT_EQ(box.capacity, capacity) << "clearing keeps the allocation";
}

// Passed in as the measuring function, since without font data every character would be 0 wide.
// 'W' alone is wider than the 0.5 box.
float fixedWidth(char c) { return c == 'W' ? 0.6f : 0.04f; }

TEST(TextBox, WrapsAtCharacterBoundaries) {
    struct Case {
        const char* text;
        float width;
        // Index of the first character of each line. Twelve characters take 12 * 0.04 = 0.48 and
        // fit in 0.5, a thirteenth would make 0.52, so the next line starts at 12. Empty text
        // still has one line, and a line takes at least one character even at width 0.
        std::vector<int> starts;
    } cases[] = {
        {"", 0.5f, {0}},
        {"abcdefghijkl", 0.5f, {0}},
        {"abcdefghijklm", 0.5f, {0, 12}},
        {"abcdefghijklmnopqrstuvwxyz", 0.5f, {0, 12, 24}},
        {"aWb", 0.5f, {0, 1, 2}},  // a character wider than the box stands alone
        {"Wab", 0.5f, {0, 1}},     // ... without an empty line above it
        {"abcd", 0.0f, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapLineStarts(c.text, int(std::string(c.text).size()), c.width, fixedWidth), c.starts) << c.text;
}

// The scale rises linearly over the first 0.3 seconds and falls over the last 0.3, so 0.15 from
// either end gives 0.5. In a panel shorter than both folds together the factors multiply: 0.25 of
// 0.5 is 0.25 / 0.3 from each end, about 0.694.
TEST(TextWidget, FoldsInAndOut) {
    struct Case {
        double elapsed, duration;
        float scale;
    } cases[] = {
        {0.15, 2, 0.5f}, {1.0, 2, 1.0f}, {1.85, 2, 0.5f}, {2.0, 2, 0.0f}, {2.01, 2, 0.0f},
        {0.0, 2, 0.0f},  {0.5, 0, 0.0f}, {0.25, 0.5, (0.25f / 0.3f) * (0.25f / 0.3f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(timedPanelScale(c.elapsed, c.duration), c.scale, 1e-5f) << c.elapsed << " of " << c.duration;
}

TEST(TextWidget, RunningOutOfTimeClearsTheDuration) {
    TextWidget panel(nullptr);
    EXPECT_EQ(panel.duration, 0) << "hidden until a text arrives";
    panel.duration = 2;
    // Moving the start back 3 seconds puts the panel past its 2 second duration without waiting.
    // The expiry is noticed in draw().
    panel.start.tv_sec -= 3;
    panel.draw();
    EXPECT_EQ(panel.duration, 0);
}

TEST(Slider, ValueFollowsThePointerWithinItsRange) {
    NSlider slider(nullptr, 0, 10, 5);
    EXPECT_EQ(NSlider::nsliders, 1);
    slider.layout(0, 0, 1.1f, 0.1f);  // the knob centre travels from 0.05 to 1.05
    float w = 0, h = 0;
    EXPECT_EQ(slider.getPreferredSize(w, h), 1);
    EXPECT_EQ(w, -1);
    EXPECT_FLOAT_EQ(h, 1.0f / 32);
    // The steps run in order on one slider. The value is (x - 0.05) / 1.0 * 10, truncated, so 0.56
    // gives 5.1 and then 5. A drag is followed beyond the slider and clamped to the range, whereas
    // a press outside is refused and keeps the value.
    struct Step {
        int isPress, held;
        float x;
        int taken, value, state;
    } steps[] = {
        {1, 1, 0.56f, 1, 5, 2},   // press in the middle: 5.1 truncated
        {0, 1, 0.86f, 1, 8, 2},   // drag: 8.1 truncated
        {0, 1, 5.0f, 1, 10, 2},   // dragged far right: clamped
        {0, 1, -5.0f, 1, 0, 2},   // and far left
        {1, 0, 0.55f, 0, 0, 0},   // release: not taken, value kept
        {0, 0, 0.55f, 0, 0, 1},   // hover
        {1, 1, 2.0f, 0, 0, 0},    // press outside
    };
    for (const Step& s : steps) {
        const int taken = s.isPress ? slider.mouse(0, s.held, s.x, 0.05f) : slider.motion(0, s.held, s.x, 0.05f);
        EXPECT_EQ(taken, s.taken) << s.x;
        EXPECT_EQ(slider.value, s.value) << s.x;
        EXPECT_EQ(slider.state, s.state) << s.x;
    }
}

}  // namespace
