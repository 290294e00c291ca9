/*
 * Splits a rectangle among weighted entries and passes each cell down through placeInCell, which
 * calls the entry's own layout. Nested managers are entries too, so one call on the outermost
 * manager lays out the whole tree. Destruction follows the same tree but deletes only nested
 * managers.
 */
#include "widgets/layout.h"

int LayoutManager::numCreated = 0;
int LayoutManager::numDestroyed = 0;

void placeInCell(Layoutable* item, float cellX, float cellY, float availW, float availH) {
    float w = availW, h = availH, px = cellX, py = cellY;
    const int a = item->getAlignment();
    float pw = 0, ph = 0;
    // Alignment 0 short-circuits, so the preferred size is not even asked for.
    if (a != 0 && item->getPreferredSize(pw, ph)) {
        // A preferred width that is negative or too wide leaves the item filling the cell. In a
        // cell 1.0 wide, a width of 0.4 moves px by 0.6 for RIGHT, 0.3 for HCENTER and 0 for LEFT
        // or no horizontal bit.
        if (pw >= 0 && pw <= availW) {
            w = pw;
            if (!(a & ALIGN_LEFT)) {
                if (a & ALIGN_RIGHT)
                    px += availW - pw;
                else if (a & ALIGN_HCENTER)
                    px += (availW - pw) * 0.5f;
            }
        }
        if (ph >= 0 && ph <= availH) {
            h = ph;
            if (!(a & ALIGN_BOTTOM)) {
                if (a & ALIGN_TOP)
                    py += availH - ph;
                else if (a & ALIGN_VCENTER)
                    py += (availH - ph) * 0.5f;
            }
        }
    }
    item->layout(px, py, w, h);
}

LayoutManager::LayoutManager() { ++numCreated; }

LayoutManager::~LayoutManager() {
    // Each nested manager is deleted once per entry, so it may be added only once and to only one
    // parent.
    for (const LayoutManagerData& d : items)
        if (d.isManager) delete d.item;
    ++numDestroyed;
}

void LayoutManager::add(LayoutManager* manager, int extra, int weight) {
    items.push_back(LayoutManagerData{manager, 1, extra, weight});
}

// Ownership follows the static type of the argument: a manager passed as a Layoutable* lands here
// and is not deleted.
void LayoutManager::add(Layoutable* item, int extra, int weight) {
    items.push_back(LayoutManagerData{item, 0, extra, weight});
}

bool LayoutManager::owns(const LayoutManager* manager) const {
    for (const LayoutManagerData& d : items) {
        if (!d.isManager || !d.item) continue;
        // The downcast relies on isManager being set only for entries that really are
        // LayoutManagers.
        const LayoutManager* nested = static_cast<const LayoutManager*>(d.item);
        if (nested == manager || nested->owns(manager)) return true;
    }
    return false;
}

float LayoutManager::totalWeight() const {
    float total = 0;
    for (const LayoutManagerData& d : items) total += float(d.weight);
    return total;
}

void HBoxLayoutManager::layout(float x, float y, float width, float height) {
    const float total = totalWeight();
    // Also prevents a division by zero below.
    if (total == 0) return;
    float cursor = x;
    for (const LayoutManagerData& d : items) {
        // Weights 1, 4, 1 over a width of 1.2 give cells of 0.2, 0.8 and 0.2; the padding then
        // comes off inside each cell.
        const float cellW = float(d.weight) * width / total;
        if (d.item) placeInCell(d.item, cursor + padX, y + padY, cellW - 2 * padX, height - 2 * padY);
        cursor += cellW;
    }
}

void VBoxLayoutManager::layout(float x, float y, float width, float height) {
    const float total = totalWeight();
    if (total == 0) return;
    float cursor = y;
    for (const LayoutManagerData& d : items) {
        const float cellH = float(d.weight) * height / total;
        if (d.item) placeInCell(d.item, x + padX, cursor + padY, width - 2 * padX, cellH - 2 * padY);
        // Advances for null items too, which is how they leave a gap.
        cursor += cellH;
    }
}
