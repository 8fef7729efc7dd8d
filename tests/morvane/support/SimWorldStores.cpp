// The world's vendors: NPC records by class, the store inventories the host
// makes, the hand-over of a new item, and the item answers the store rules
// ask (flags, code, the page of a new item).
#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

namespace {
// Byte counts handed to Allocate for each NPC record and each store inventory.
constexpr size_t kNpcRecordSize = 0x40;
constexpr size_t kStoreInventorySize = 0x40;
// Ord11075 answers this page for every item.
constexpr int32_t kNoNewItemPage = 255;
}   // namespace

// A later record for the same class replaces the earlier one in the map.
NpcRecord* World::AddNpcRecord(int32_t classId) {
    auto* record = Allocate<NpcRecord>(kNpcRecordSize);
    record->inUse = 1;
    npcRecords_[classId] = record;
    return record;
}

void World::InstallStoreDefaults() {
    // (out value, game, class): the record of the class, null without one.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_FindNpcRecord, [this](int32_t*, GameInstance*, int32_t classId) -> NpcRecord* {
        auto found = npcRecords_.find(classId);
        return found == npcRecords_.end() ? nullptr : found->second;
    });
    // Each call allocates a new inventory and keeps it in madeInventories_; both arguments are
    // ignored.
    MRVN_STAND_IN(*this, D2COMMON_Ord10387, [this](void*, int32_t) {
        auto* inventory = Allocate<Inventory>(kStoreInventorySize);
        madeInventories_.push_back(inventory);
        return inventory;
    });
    MRVN_STAND_IN(*this, D2COMMON_Ord10050, [this](Inventory* inventory, Unit* item) -> int32_t {
        ItemData* data = ItemDataOf(item);
        // Returns 0 for a null inventory or an item without item data; otherwise 1, with the
        // holder set.
        if (inventory == nullptr || data == nullptr) return 0;
        // An item already in the inventory stays where it is in the walk.
        auto& items = inventoryItems_[inventory];
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
        data->holder = inventory;
        return 1;
    });
    MRVN_STAND_IN(*this, D2GAME_OffD76A0,
                  [this](const char*, int32_t, GameInstance*, Unit* owner, int32_t itemId, int32_t x, int32_t y,
                         int32_t a, int32_t b, Inventory* store) -> int32_t {
                      // The default result is 1 when the item exists and 0 otherwise; queued
                      // handOverResults_ override it in order and are used up even when the item
                      // is missing.
                      Unit* item = Find(itemId, kUnitItem);
                      int32_t result = item != nullptr ? 1 : 0;
                      if (!handOverResults_.empty()) {
                          result = handOverResults_.front();
                          handOverResults_.pop_front();
                      }
                      // Without an item, nothing is logged or moved.
                      if (item == nullptr) return result;
                      Log(item, "HandOver " + Who(owner) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                                    std::to_string(a) + " " + std::to_string(b));
                      // Only a nonzero result with a store appends the item to that store's walk
                      // and makes the store its holder.
                      if (result != 0 && store != nullptr) {
                          inventoryItems_[store].push_back(item);
                          ItemDataOf(item)->holder = store;
                      }
                      return result;
                  });
    MRVN_STAND_IN(*this, D2COMMON_Ord10802, [this](Unit* item) -> uint32_t {
        const ItemRecord* record = item ? ItemRecordAt(item->classId) : nullptr;
        if (record == nullptr) return 0;
        // Packs the four code characters with code[0] in the lowest byte. Casting to uint8_t stops
        // sign extension, and the top byte is widened to uint32_t before the 24-bit shift.
        return static_cast<uint8_t>(record->code[0]) | static_cast<uint8_t>(record->code[1]) << 8 |
               static_cast<uint8_t>(record->code[2]) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(record->code[3])) << 24;
    });
    MRVN_STAND_IN(*this, D2COMMON_Ord11075, [](Unit*) { return kNoNewItemPage; });
    // Logs the value against the item and always answers 0.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffE0110, [this](uint32_t value, Unit* item) -> uint32_t {
        Log(item, "OffE0110 " + std::to_string(value));
        return 0;
    });
    // Same as the routine above, with the item and value in the other order.
    MRVN_STAND_IN_BRIDGED(*this, D2GAME_OffE00C0, [this](Unit* item, uint32_t value) -> uint32_t {
        Log(item, "OffE00C0 " + std::to_string(value));
        return 0;
    });
}

}   // namespace mrvn::testing
