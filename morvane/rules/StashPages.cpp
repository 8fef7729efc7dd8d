// Stash page origins; see StashPages.h.
#include "morvane/rules/StashPages.h"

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

}   // namespace

std::optional<StashPageOrigin> GetStashPageOrigin(int32_t page) {
    const InventoryLayout* pageLayout = LayoutAt(kStashPageGrid);
    const InventoryLayout* storeLayout = LayoutAt(kStashStoreGrid);
    if (page < 0 || page >= kStashPages || pageLayout == nullptr || storeLayout == nullptr) return std::nullopt;
    const int32_t w = pageLayout->width, h = pageLayout->height;
    const int32_t storeW = storeLayout->width, storeH = storeLayout->height;
    if (w == 0 || h == 0 || storeW == 0 || storeH == 0) return std::nullopt;
    const int32_t perColumn = storeH / h - 1;
    if (perColumn < 1) return std::nullopt;
    const StashPageOrigin origin{page / perColumn * w, page % perColumn * h};
    if (origin.x > (storeW / w - 1) * w || origin.y > perColumn * h) return std::nullopt;
    return origin;
}

}   // namespace mrvn
