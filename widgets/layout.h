#pragma once
// Box layouts: a manager divides its area among its entries by integer
// weights along one axis and places each entry in its cell by the entry's
// alignment and preferred size (placeInCell).
#include <vector>

#include "widgets/layoutable.h"

class LayoutManager;

struct LayoutManagerData {
    Layoutable* item;  // may be null: the entry only takes up space
    int isManager;     // 1: a nested manager, owned by this one
    int extra;         // kept with the entry; the boxes do not use it
    int weight;        // share of the main axis
};

// Lays item out in the cell (cellX, cellY, availW, availH). An item with
// alignment 0, or without a preferred size, fills the cell; otherwise each axis
// takes the preferred extent when it fits in the cell and is aligned by the
// item's bits.
void placeInCell(Layoutable* item, float cellX, float cellY, float availW, float availH);

class LayoutManager : public Layoutable {
public:
    static int numCreated;
    static int numDestroyed;

    float padX = 0;  // inset on both sides of every cell
    float padY = 0;
    std::vector<LayoutManagerData> items;

    LayoutManager();
    ~LayoutManager() override;
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    // The manager takes ownership of a nested manager, never of a widget.
    virtual void add(LayoutManager* manager, int extra, int weight);
    virtual void add(Layoutable* item, int extra, int weight);

    // True when manager is nested in this one at any depth, and so owned by it.
    bool owns(const LayoutManager* manager) const;

protected:
    // Sum of the weights; a manager whose weights sum to 0 lays nothing out.
    float totalWeight() const;
};

// Cells side by side, the first entry at the left.
class HBoxLayoutManager : public LayoutManager {
public:
    ~HBoxLayoutManager() override = default;
    void layout(float x, float y, float width, float height) override;
};

// Cells stacked upward, the first entry at the bottom.
class VBoxLayoutManager : public LayoutManager {
public:
    ~VBoxLayoutManager() override = default;
    void layout(float x, float y, float width, float height) override;
};
