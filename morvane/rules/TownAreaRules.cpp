// Town-area tests: a level with a town area is town only inside its rectangle.
#include "morvane/rules/TownAreaRules.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Type 221 alone must have an owner in a level with a town area; both 221 and 13 go through the
// row test and the unique test in CheckItemAllowedHook.
constexpr int32_t kItemTypeTownAreaOnly = 221;
constexpr int32_t kItemTypeTownAreaKind13 = 13;
// ItemRow also answers this value for an item without a path, so such an item passes the row test
// instead of being refused.
constexpr int32_t kLowestAllowedRow = 4;   // item path +0x10 below this is refused

// False for a missing unit or path; otherwise the path's x and y must fall inside the level's
// rectangle, so a unit elsewhere in the same level does not count.
bool StandsInRectangle(const Unit* unit, int32_t level) {
    return unit != nullptr && unit->path != nullptr && IsInAnyTownAreaRectangle(level, unit->path->x, unit->path->y);
}

// Only a non-zero inProtectedArea counts; a unit without player data is never flagged.
bool IsFlaggedPlayer(const Unit* unit) {
    const PlayerData* data = PlayerDataOf(unit);
    return data != nullptr && data->inProtectedArea != 0;
}

// Types 221 and 13 are the items these rules are about (the host's type
// test, so that subtypes count).
bool IsTownAreaItemType(Unit* item, int32_t type) { return D2COMMON_CheckItemType(item, type) != 0; }
bool IsTownAreaItem(Unit* item) {
    return IsTownAreaItemType(item, kItemTypeTownAreaOnly) || IsTownAreaItemType(item, kItemTypeTownAreaKind13);
}

// The item path's +0x10 (static row).
int32_t ItemRow(const Unit* item) { return item->path == nullptr ? kLowestAllowedRow : item->path->staticY; }

// A match must be another unique on storage page 0, at row 4 or above, with the same
// propertiesMark; the item itself is skipped, so a lone unique never matches itself, and without a
// holder there is nothing to search.
bool HasSameUniqueInInventory(Unit* item, const ItemData* data) {
    if (data->holder == nullptr) return false;
    for (Unit* other = D2COMMON_GetFirstInventoryItem(data->holder); other != nullptr;
         other = D2COMMON_GetNextInventoryItem(other)) {
        if (other == item) continue;
        const ItemData* otherData = ItemDataOf(other);
        if (otherData == nullptr || otherData->quality != kItemQualityUnique) continue;
        if (otherData->storagePage == 0 && ItemRow(other) >= kLowestAllowedRow &&
            otherData->propertiesMark == data->propertiesMark)
            return true;
    }
    return false;
}

}   // namespace

// Level 166's rectangle is kept here with inclusive bounds, x 20818..20843 and y 13068..13093;
// every other level is handed to IsInTownAreaRectangle. Example: (20818, 13093) in 166 is inside,
// (20844, 13070) is not.
bool IsInAnyTownAreaRectangle(int32_t level, int32_t x, int32_t y) {
    if (level == kTownAreaLevel166) return x >= 20818 && x <= 20843 && y >= 13068 && y <= 13093;
    return IsInTownAreaRectangle(level, x, y);
}

// The client decides by the local player read from the host cell D2CLIENT_PlayerUnit, not by any
// unit of the room; outside the rectangle or a town-area level the host's room test answers.
int32_t MRVN_STDCALL IsUnitInTownAreaClient(Room* room) {
    const int32_t level = LevelIdOfRoom(room);
    if (IsLevelWithTownArea(level) && StandsInRectangle(*CellTarget<Unit*>(D2CLIENT_PlayerUnit), level)) return 1;
    return D2COMMON_IsRoomInTown(room);
}

int32_t IsUnitInTownAreaServer(Room* room, Unit* unit) {
    const int32_t level = LevelIdOfRoom(room);
    // A flagged player counts as in town anywhere in a town-area level, even outside its
    // rectangle.
    if (IsLevelWithTownArea(level) && (StandsInRectangle(unit, level) || IsFlaggedPlayer(unit))) return 1;
    return D2COMMON_IsRoomInTown(room);
}

int32_t MRVN_STDCALL IsUnitInTownHook(Unit* unit) {
    Room* room = unit == nullptr ? nullptr : D2COMMON_GetUnitRoom(unit);
    // Without unit or room the answer is 0 and the host is not asked.
    return room == nullptr ? 0 : IsUnitInTownAreaServer(room, unit);
}

Room* MRVN_STDCALL GetRoomOutsideTownArea(Unit* unit) {
    if (unit == nullptr) return nullptr;
    Room* room = D2COMMON_GetUnitRoom(unit);
    const int32_t level = LevelIdOfRoom(room);
    // Only levels 157 and 159 are checked here, not 166, while the flagged-player test below
    // applies in every level.
    if ((level == 157 || level == 159) && StandsInRectangle(unit, level)) return nullptr;
    if (IsFlaggedPlayer(unit)) return nullptr;
    return room;
}

int32_t IsInTouchRangeInTownArea(Unit* unit, Unit* other) {
    // The host ordinal is asked only for a player in a level with a town area and an existing
    // other unit, always with 0 as its third value.
    if (unit == nullptr || other == nullptr || unit->type != kUnitPlayer || !IsUnitInLevelWithTownArea(unit)) return 0;
    return D2COMMON_Ord11138(unit, other, 0);
}

int32_t IsSkillAllowedInTown(Unit* unit, const void* skillEntry) {
    PlayerData* data = unit == nullptr || unit->type != kUnitPlayer ? nullptr : PlayerDataOf(unit);
    if (data == nullptr || skillEntry == nullptr) return 0;
    Room* room = D2COMMON_GetUnitRoom(unit);
    // A room the host counts as town allows every skill before any flag is read.
    if (room != nullptr && D2COMMON_IsRoomInTown(room) != 0) return 1;
    // The entry starts with the skill's 16-bit id: not confirmed against the host.
    const int32_t skillId = *static_cast<const uint16_t*>(skillEntry);
    const SkillRecord* record = GetSkillRecord(skillId);
    // A skill of the unit's own class with an index in 0..kSkillSlotFlags-1 uses its own slot flag
    // (clear gives 1, set gives 0); any other skill, or an index outside that range, falls to
    // mainSlotFlag.
    if (record != nullptr && record->charClass == unit->classId) {
        const int32_t index = GetClassSkillIndex(unit, skillId);
        if (index >= 0 && index < kSkillSlotFlags) return data->skillSlotFlags[index] == 0 ? 1 : 0;
    }
    return data->mainSlotFlag == 0 ? 1 : 0;
}

int32_t MRVN_STDCALL CheckItemAllowedHook(Unit* item) {
    const ItemData* data = ItemDataOf(item);
    // Only items on storage page 0 are judged here; -1 refuses the item and the host ordinal is
    // not asked.
    if (data != nullptr && data->storagePage == 0) {
        if (IsTownAreaItemType(item, kItemTypeTownAreaOnly)) {
            Unit* owner = data->holder == nullptr ? nullptr : data->holder->owner;
            // A missing holder gives a null owner, which refuses the type-221 item.
            if (!IsUnitInLevelWithTownArea(owner)) return -1;
        }
        if (IsTownAreaItem(item)) {
            // Rows 0 to 3 are refused: row 3 gives -1, row 4 goes on to the unique test.
            if (ItemRow(item) < kLowestAllowedRow) return -1;
            if (data->quality == kItemQualityUnique && HasSameUniqueInInventory(item, data)) return -1;
        }
    }
    return D2COMMON_Ord10822(item);
}

}   // namespace mrvn

using mrvn::FromHostWord;
using mrvn::HostWord;

// A fault in own code answers as the host's "not in town" would; nothing
// leaves into host code.
extern "C" uint32_t MRVN_STDCALL IsUnitInTownAreaServer(mrvn::Room* room, mrvn::Unit* unit) {
    // The rule's 0 or 1, or the host room test's answer, passes unchanged as the host's unsigned
    // word.
    return static_cast<uint32_t>(mrvn::IsUnitInTownAreaServer(room, unit));
}
extern "C" uint32_t MRVN_STDCALL IsSkillAllowedInTown(mrvn::Unit* unit, const void* skillEntry) {
    return static_cast<uint32_t>(mrvn::IsSkillAllowedInTown(unit, skillEntry));
}
