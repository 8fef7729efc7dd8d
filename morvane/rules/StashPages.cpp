// Stash page geometry: the origins of the pages in the store and the page of
// a store position; see StashPages.h.
#include "morvane/rules/StashPages.h"

#include <algorithm>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/Grids.h"

namespace mrvn {
namespace {

const InventoryLayout* LayoutAt(int32_t grid) {
    const InventoryLayout* layouts = *CellTarget<InventoryLayout*>(D2COMMON_InventoryLayouts);
    const int32_t count = *CellTarget<int32_t>(D2COMMON_InventoryLayoutCount);
    if (layouts == nullptr || grid < 0 || grid >= count) return nullptr;
    return &layouts[grid];
}

// The page size, the store size and the pages per store column; none when a
// layout is missing or gives no page (no size may divide by 0 below).
struct StashGeometry {
    int32_t w, h, storeW, storeH, perColumn;
};

std::optional<StashGeometry> ReadGeometry() {
    const InventoryLayout* pageLayout = LayoutAt(kStashPageGrid);
    const InventoryLayout* storeLayout = LayoutAt(kStashStoreGrid);
    if (pageLayout == nullptr || storeLayout == nullptr) return std::nullopt;
    StashGeometry g{pageLayout->width, pageLayout->height, storeLayout->width, storeLayout->height, 0};
    if (g.w == 0 || g.h == 0 || g.storeW == 0 || g.storeH == 0) return std::nullopt;
    g.perColumn = g.storeH / g.h - 1;
    if (g.perColumn < 1) return std::nullopt;
    return g;
}

}   // namespace

std::optional<StashPageOrigin> GetStashPageOrigin(int32_t page) {
    if (page < 0 || page >= kStashPages) return std::nullopt;
    const auto g = ReadGeometry();
    if (!g) return std::nullopt;
    const StashPageOrigin origin{page / g->perColumn * g->w, page % g->perColumn * g->h};
    if (origin.x > (g->storeW / g->w - 1) * g->w || origin.y > g->perColumn * g->h) return std::nullopt;
    return origin;
}

int32_t GetStashPageAtPosition(int32_t x, int32_t y) {
    const auto g = ReadGeometry();
    if (!g) return 0;
    // 64 bits: a column index of a far position times n stays exact before the clamp.
    const int64_t column = x > 0 ? x / g->w : 0;
    const int64_t row = y > 0 ? y / g->h : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(column * g->perColumn + row, 0, kStashPages - 1));
}

}   // namespace mrvn
