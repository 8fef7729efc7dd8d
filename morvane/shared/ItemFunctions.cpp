/*
 * Reports the body location of a worn item: 0 when it has no item data, lies outside pages
 * kItemPageInventory, 1 and kItemPageEquipped, or occupies location 11 or 12.
 */
#include "morvane/shared/ItemFunctions.h"

namespace mrvn {

namespace {
constexpr uint8_t kInactiveLocationA = 11;
constexpr uint8_t kInactiveLocationB = 12;
constexpr uint8_t kPageOne = 1;
}   // namespace

int32_t GetActiveBodyLocation(Unit* item) {
    ItemData* data = ItemDataOf(item);
    if (data == nullptr) return 0;
    const uint8_t page = data->storagePage;
    if (page != kItemPageInventory && page != kPageOne && page != kItemPageEquipped) return 0;
    const uint8_t location = data->bodyLocation;
    if (location == kInactiveLocationA || location == kInactiveLocationB) return 0;
    return location;
}

}   // namespace mrvn
