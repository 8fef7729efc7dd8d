// Item use, generation counts, stat caps and stack types.
#include "morvane/rules/ItemUseRules.h"

#include <algorithm>
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kItemTypeTome = 18;
constexpr int32_t kItemTypeScroll = 22;
constexpr int32_t kItemTypeJewel = 58;
constexpr int32_t kLowestPortalUseFunction = 3;
// Offsets of the skill in a tome-and-scroll entry.
constexpr uint32_t kTomeSkillOffset = 0x0C;
constexpr uint32_t kScrollSkillOffset = 0x08;

int32_t EntryWord(const void* entry, uint32_t offset) {
    int32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(entry) + offset, 4);
    return value;
}

}   // namespace

// Checks run in a fixed order: the storage page, then the portal code, then the tome and scroll
// types. So a qualifying portal item returns its record's fieldFA before any type test, and an
// item in any other page gives kNoSkill whatever it is.
int32_t GetItemUseSkill(Unit* item) {
    if (item == nullptr || item->type != kUnitItem) return kNoSkill;
    ItemData* data = ItemDataOf(item);
    if (data == nullptr) return kNoSkill;
    const uint8_t page = data->storagePage;
    if (page != kItemPageInventory && page != kItemPageBelt && page != kItemPageCube) return kNoSkill;
    if (ItemRecord* record = ItemRecordOf(item)) {
        const uint32_t code = ItemCodeOf(item);
        // Both conditions are needed: a portal code whose use function is below
        // kLowestPortalUseFunction falls through to the tome and scroll tests.
        if (record->useFunction >= kLowestPortalUseFunction && (code == ItemCode("rid ") || code == ItemCode("rtp ")))
            return record->fieldFA;
    }
    // The tome test comes first and its result picks the offset. An item that matches both types
    // is read at kTomeSkillOffset (0x0C). A scroll only is read at 0x08.
    const bool tome = D2COMMON_CheckItemType(item, kItemTypeTome) != 0;
    if (!tome && D2COMMON_CheckItemType(item, kItemTypeScroll) == 0) return kNoSkill;
    const void* entry = ClassifyBookOrScrollItem(item);
    if (entry == nullptr) return kNoSkill;
    return EntryWord(entry, tome ? kTomeSkillOffset : kScrollSkillOffset);
}

// Stops at the first "rkey" in the inventory or cube page. Keys in other pages are skipped. With
// no match, or with a null player or inventory, the host's test decides, given the same player and
// value.
int32_t HasKeyItemOrOriginal(Unit* player, uint32_t value) {
    if (player != nullptr && player->inventory != nullptr) {
        for (Unit* item = D2COMMON_GetFirstInventoryItem(player->inventory); item != nullptr;
             item = D2COMMON_GetNextInventoryItem(item)) {
            ItemData* data = ItemDataOf(item);
            if (data == nullptr || ItemCodeOf(item) != ItemCode("rkey")) continue;
            if (data->storagePage == kItemPageInventory || data->storagePage == kItemPageCube) return 1;
        }
    }
    return static_cast<int32_t>(MrvnOut_D2GAME_OffD4140(player, value));
}

// A jewel gives 4 at any level. Level 85 and above gives 6 without drawing a random number.
// Otherwise the count is lowest plus the item's next random modulo (7 - lowest). Level 50 gives 4
// + r%3, so 4..6. Level 70 gives 5 or 6. Level 10 gives 3..6.
int32_t MRVN_STDCALL RollCountByItemLevel(Unit* item) {
    if (item == nullptr) return 3;
    ItemData* data = ItemDataOf(item);
    if (data == nullptr) return 3;
    if (D2COMMON_CheckItemType(item, kItemTypeJewel) != 0) return 4;
    const int32_t level = data->itemLevel;
    if (level >= 85) return 6;
    const int32_t lowest = level >= 65 ? 5 : level >= 45 ? 4 : 3;
    return lowest + static_cast<int32_t>(NextUnitRandom(item) % static_cast<uint32_t>(7 - lowest));
}

// Only the upper side is capped, so negative values pass unchanged. A null unit adds nothing.
void MRVN_STDCALL CapAddedStat(Unit* unit, int32_t stat, int32_t value, int32_t parameter) {
    if (unit == nullptr) return;
    D2COMMON_AddUnitStat(unit, stat, std::min(value, kAddedStatCap), parameter);
}

bool IsStackMatchedItemType(int32_t itemType) {
    if (itemType >= 118 && itemType <= 124) return true;
    return itemType == 22 || itemType == 199 || itemType == 207 || itemType == 227;
}

// For a stack type the caller's itemType is ignored and the item is tested against its own type.
int32_t MRVN_STDCALL CheckStackItemType(Unit* item, int32_t itemType) {
    const int32_t own = D2COMMON_GetItemType(item);
    return D2COMMON_CheckItemType(item, IsStackMatchedItemType(own) ? own : itemType);
}

// Candidates are skipped when they have the wrong type, a nonzero ordinal 10020, or a failed host
// pairing. A negative quantity counts as 0. Example: quantity 15 with ordinal 10463 at 20 returns
// that stack and writes 5 to room. Room is left untouched when nothing is found.
Unit* FindStackTargetInInventory(Unit* item, Unit* player, int32_t* room) {
    if (item == nullptr || player == nullptr || player->inventory == nullptr) return nullptr;
    const int32_t own = D2COMMON_GetItemType(item);
    if (!IsStackMatchedItemType(own)) return nullptr;
    const int32_t wanted = own == kItemTypeScroll ? kItemTypeTome : own;
    for (Unit* stack = D2COMMON_GetFirstInventoryItem(player->inventory); stack != nullptr;
         stack = D2COMMON_GetNextInventoryItem(stack)) {
        if (D2COMMON_GetItemType(stack) != wanted || D2COMMON_Ord10020(stack) != 0) continue;
        if (MrvnOut_D2GAME_OffD16B0(stack, item) == 0) continue;
        const int32_t quantity = std::max(D2COMMON_GetUnitStat(stack, kStatQuantity, 0), 0);
        const int32_t most = D2COMMON_Ord10463(stack);
        if (quantity >= most) continue;
        if (room != nullptr) *room = most - quantity;
        return stack;
    }
    return nullptr;
}

}   // namespace mrvn

// The signed skill is cast to the unsigned word the host reads, so -1 arrives as 0xFFFFFFFF.
extern "C" uint32_t MRVN_STDCALL GetItemUseSkill(mrvn::Unit* item) {
    return static_cast<uint32_t>(mrvn::GetItemUseSkill(item));
}
extern "C" uint32_t MRVN_STDCALL HasKeyItemOrOriginal(mrvn::Unit* player, uint32_t value) {
    return static_cast<uint32_t>(mrvn::HasKeyItemOrOriginal(player, value));
}
extern "C" mrvn::Unit* MRVN_STDCALL FindStackTargetInInventory(mrvn::Unit* item, mrvn::Unit* player, int32_t* room) {
    return mrvn::FindStackTargetInInventory(item, player, room);
}
