/*
 * Checks how a rectangle is divided among layout entries, using items that record the rectangle
 * they are given. placeInCell is tried alone first, over a table of alignments and preferred
 * sizes. The box managers then split their area by weight and pass each cell on, either to an item
 * or to a nested manager that splits it again. Items live on the stack and are only placed, while
 * a manager added as a manager belongs to the outer box and is destroyed with it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "widgets/layout.h"

namespace {

// The corner (x, y) is the lower left one, as y grows upward.
struct Rect {
    float x, y, w, h;
};

// An entry that reports a fixed preferred size (or none) and records where
// it was laid out.
class Item : public Layoutable {
public:
    bool hasPreferred = false;
    float prefW = 0, prefH = 0;
    int layouts = 0;
    // No test expects -9, so an item that was never laid out can't pass for a placed one.
    Rect rect{-9, -9, -9, -9};

    Item() = default;
    // The alignment is a member of the base class, so it is set in the body and not in the
    // initializer list.
    Item(int align, float pw, float ph) : hasPreferred(true), prefW(pw), prefH(ph) { alignment = align; }
    void layout(float x, float y, float w, float h) override {
        ++layouts;
        rect = {x, y, w, h};
    }
    // With no preference the result is 0 and w and h are left as the caller had them.
    int getPreferredSize(float& w, float& h) override {
        if (!hasPreferred) return 0;
        w = prefW;
        h = prefH;
        return 1;
    }
};

// Compared with a tolerance because sums such as 2 + 0.3 are not exact in float.
void expectRect(const Rect& r, Rect expected, const char* what) {
    EXPECT_NEAR(r.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(r.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(r.w, expected.w, 1e-6f) << what;
    EXPECT_NEAR(r.h, expected.h, 1e-6f) << what;
}

TEST(PlaceInCell, AlignmentAndPreferredSize) {
    // The cell is (1, 2) to (1.8, 2.4).
    struct Case {
        const char* what;
        int align;
        bool hasPreferred;
        float pw, ph;
        // Centred: x = 1 + (0.8 - 0.2) / 2 = 1.3 and y = 2 + (0.4 - 0.1) / 2 = 2.15. Right gives x
        // = 1 + 0.8 - 0.2 = 1.6, top gives y = 2 + 0.4 - 0.1 = 2.3. A size that is negative or
        // larger than the cell becomes the cell's own, for that axis alone.
        Rect expected;
    } cases[] = {
        {"alignment 0 fills, preferred size ignored", 0, true, 0.2f, 0.1f, {1, 2, 0.8f, 0.4f}},
        {"no preferred size fills", ALIGN_CENTER, false, 0, 0, {1, 2, 0.8f, 0.4f}},
        {"centred", ALIGN_CENTER, true, 0.2f, 0.1f, {1.3f, 2.15f, 0.2f, 0.1f}},
        {"left wins over right", ALIGN_LEFT | ALIGN_RIGHT | ALIGN_VCENTER, true, 0.2f, 0.1f, {1, 2.15f, 0.2f, 0.1f}},
        {"right wins over hcenter", ALIGN_RIGHT | ALIGN_HCENTER, true, 0.2f, 0.1f, {1.6f, 2, 0.2f, 0.1f}},
        {"bottom wins over top", ALIGN_TOP | ALIGN_BOTTOM | ALIGN_HCENTER, true, 0.2f, 0.1f, {1.3f, 2, 0.2f, 0.1f}},
        {"top wins over vcenter", ALIGN_TOP | ALIGN_VCENTER, true, 0.2f, 0.1f, {1, 2.3f, 0.2f, 0.1f}},
        {"no bit for an axis keeps the extent at the low edge", ALIGN_TOP, true, 0.2f, 0.1f, {1, 2.3f, 0.2f, 0.1f}},
        {"too wide: whole width, height still preferred", ALIGN_CENTER, true, 1.0f, 0.1f, {1, 2.15f, 0.8f, 0.1f}},
        {"too high: whole height", ALIGN_CENTER, true, 0.2f, 0.5f, {1.3f, 2, 0.2f, 0.4f}},
        {"negative width means none", ALIGN_CENTER, true, -1, 0.1f, {1, 2.15f, 0.8f, 0.1f}},
        {"exactly the cell's size fits", ALIGN_RIGHT | ALIGN_TOP, true, 0.8f, 0.4f, {1, 2, 0.8f, 0.4f}},
        {"zero size is in range", ALIGN_CENTER, true, 0, 0, {1.4f, 2.2f, 0, 0}},
    };
    for (const Case& c : cases) {
        Item item(c.align, c.pw, c.ph);
        // The constructor has set this to true, which the row without a preferred size must undo.
        item.hasPreferred = c.hasPreferred;
        placeInCell(&item, 1, 2, 0.8f, 0.4f);
        EXPECT_EQ(item.layouts, 1) << c.what;
        expectRect(item.rect, c.expected, c.what);
    }
}

TEST(BoxLayout, HorizontalCellsFollowTheWeights) {
    Item a, b;
    HBoxLayoutManager box;
    box.add(&a, 0, 1);
    box.add(&b, 0, 3);
    // The weights sum to 4, so one share is 0.8 / 4 = 0.2: a gets 0.2, and b starts at 0.1 + 0.2 =
    // 0.3 with 0.6.
    box.layout(0.1f, 0.2f, 0.8f, 0.5f);
    expectRect(a.rect, {0.1f, 0.2f, 0.2f, 0.5f}, "weight 1");
    expectRect(b.rect, {0.3f, 0.2f, 0.6f, 0.5f}, "weight 3");
}

TEST(BoxLayout, VerticalBoxStacksUpwardFromTheFirstEntry) {
    Item a, b, c;
    VBoxLayoutManager box;
    for (Item* item : {&a, &b, &c}) box.add(item, 0, 1);
    box.layout(0, 0, 1, 0.3f);
    expectRect(a.rect, {0, 0, 1, 0.1f}, "first, lowest");
    expectRect(b.rect, {0, 0.1f, 1, 0.1f}, "second");
    expectRect(c.rect, {0, 0.2f, 1, 0.1f}, "third, highest");
}

TEST(BoxLayout, EntryWithoutItemLeavesItsShareEmpty) {
    Item a, b;
    HBoxLayoutManager box;
    box.add(&a, 0, 1);
    // The cast picks the overload for plain entries. The weight still counts: of four shares of
    // 0.2, the second stays empty and b starts at 0.4.
    box.add(static_cast<Layoutable*>(nullptr), 0, 1);
    box.add(&b, 0, 2);
    box.layout(0, 0, 0.8f, 1);
    expectRect(a.rect, {0, 0, 0.2f, 1}, "before the gap");
    expectRect(b.rect, {0.4f, 0, 0.4f, 1}, "after the gap");
}

TEST(BoxLayout, PaddingInsetsEveryCell) {
    Item a, b;
    VBoxLayoutManager box;
    // Padding is taken from both sides of a cell: each is 0.5 high and keeps 0.5 - 2 * 0.02 =
    // 0.46, and the upper one starts at 0.5 + 0.02.
    box.padX = 0.01f;
    box.padY = 0.02f;
    box.add(&a, 0, 1);
    box.add(&b, 0, 1);
    box.layout(0, 0, 1, 1);
    expectRect(a.rect, {0.01f, 0.02f, 0.98f, 0.46f}, "lower");
    expectRect(b.rect, {0.01f, 0.52f, 0.98f, 0.46f}, "upper");
}

TEST(BoxLayout, NestedManagerFillsItsCellAndIsOwned) {
    // The counters are shared by all managers, so only their growth during this test is compared.
    const int created = LayoutManager::numCreated, destroyed = LayoutManager::numDestroyed;
    Item left, right, top;
    {
        VBoxLayoutManager outer;
        // Made with new because the outer box deletes it.
        HBoxLayoutManager* row = new HBoxLayoutManager();
        row->add(&left, 0, 1);
        row->add(&right, 0, 1);
        outer.add(row, 0, 1);
        outer.add(&top, 0, 1);
        EXPECT_EQ(outer.items[0].isManager, 1);
        EXPECT_EQ(outer.items[1].isManager, 0);
        outer.layout(0, 0, 1, 1);
        expectRect(left.rect, {0, 0, 0.5f, 0.5f}, "left of the row");
        expectRect(right.rect, {0.5f, 0, 0.5f, 0.5f}, "right of the row");
        expectRect(top.rect, {0, 0.5f, 1, 0.5f}, "above the row");
    }
    // Read after the block has destroyed the outer box; the two are that box and the row.
    EXPECT_EQ(LayoutManager::numCreated - created, 2);
    EXPECT_EQ(LayoutManager::numDestroyed - destroyed, 2) << "the nested manager goes with the outer one";
}

TEST(BoxLayout, OwnsTheManagersNestedAtAnyDepthOnly) {
    VBoxLayoutManager outer;
    HBoxLayoutManager* middle = new HBoxLayoutManager();
    VBoxLayoutManager* inner = new VBoxLayoutManager();
    // This one is on the stack, so a box that owned it would delete an object not made with new.
    HBoxLayoutManager stranger;
    middle->add(inner, 0, 1);
    outer.add(static_cast<Layoutable*>(&stranger), 0, 1);  // placed, not owned
    outer.add(middle, 0, 1);
    EXPECT_TRUE(outer.owns(middle));
    EXPECT_TRUE(outer.owns(inner));
    // A manager does not count as its own.
    EXPECT_FALSE(middle->owns(middle));
    EXPECT_FALSE(outer.owns(&stranger));
    EXPECT_FALSE(outer.owns(nullptr));
}

TEST(BoxLayout, WeightsSummingToZeroLayNothingOut) {
    Item a;
    HBoxLayoutManager h;
    VBoxLayoutManager v;
    // A total weight of 0 leaves no share to compute, so the entry must not be called at all.
    h.add(&a, 0, 0);
    v.add(&a, 0, 0);
    h.layout(0, 0, 1, 1);
    v.layout(0, 0, 1, 1);
    // A box without entries also has a weight sum of 0; here it only has to return.
    HBoxLayoutManager empty;
    empty.layout(0, 0, 1, 1);
    EXPECT_EQ(a.layouts, 0);
}

}  // namespace
