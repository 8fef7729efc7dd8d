// Item-use entries 5, 7, 11 and 27 and the town-area item flag; see ItemUseEntries.h.
#include "morvane/rules/ItemUseEntries.h"

#include <exception>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr int32_t kTownAreaOnlyField = 100;
constexpr int32_t kGatedField = 106;
constexpr uint32_t kRefusedOutsideTownAreaCode = ItemCode("pvpp");
constexpr int32_t kExtraRefusedLevel = 173;

constexpr uint32_t kItemFlagUsed = 0x4;
constexpr uint32_t kItemFlagSkipped = 0x10;
constexpr int32_t kInventoryPassValue = 47;
// The host's own source tag and line for the item-flag test of the inventory pass.
constexpr const char* kInventoryPassSource = "..\\Source\\D2Game\\UNIT\\SUNITNPC";
constexpr int32_t kInventoryPassLine = 2716;

constexpr int32_t kTownAreaItemType = 221;
constexpr uint32_t kItemFlagChanged = 0x1;
constexpr uint32_t kItemFlagTownArea = 0x4000;
constexpr uint32_t kPlayerUpdateValue = 1;

// The level of the room the unit stands in, or -1 without one.
int32_t RoomLevelOf(Unit* unit) {
    // A null unit, or a unit with no room, gives -1.
    Room* room = unit == nullptr ? nullptr : D2COMMON_GetUnitRoom(unit);
    return room == nullptr ? -1 : D2COMMON_GetLevelIdFromRoom(room);
}

bool IsEntry5RefusedLevel(int32_t level) {
    return IsSpecialPortalLevel(level) || IsLevelWithTownArea(level) || level == kExtraRefusedLevel;
}

// A user with no room level gets 0 with no update. A user in a refused level gets the refusal
// update and 0, and the host routine is not called.
int32_t RunEntry5(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y, int32_t skill) {
    if (game == nullptr || user == nullptr) return 0;
    const int32_t level = RoomLevelOf(user);
    if (level < 0) return 0;
    if (IsEntry5RefusedLevel(level)) {
        MarkUnitForUpdate(user, kItemUseRefusedUpdate, nullptr);
        return 0;
    }
    return D2GAME_OffAF450(game, user, item, value, x, y, skill);
}

int32_t RunEntry7(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y, int32_t skill) {
    if (game == nullptr || user == nullptr || item == nullptr) return 0;
    // Inside a town-area level, record field 100 always refuses, and field 106 refuses only while
    // the user has the gating state. Outside such a level, only the item code "pvpp" refuses.
    if (IsLevelWithTownArea(RoomLevelOf(user))) {
        const ItemRecord* record = ItemRecordOf(item);
        const int32_t field = record == nullptr ? 0 : record->field98;
        if (field == kTownAreaOnlyField) return 0;
        if (field == kGatedField && D2COMMON_GetUnitState(user, kStateGatingItemUse) != 0) return 0;
    } else if (ItemCodeOf(item) == kRefusedOutsideTownAreaCode) {
        return 0;
    }
    return D2GAME_OffAEDC0(game, user, item, value, x, y, skill);
}

int32_t RunEntry11(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y, int32_t skill) {
    if (game == nullptr || user == nullptr || item == nullptr) return 0;
    // Entry 11 is refused anywhere inside a level with a town area and runs everywhere else.
    if (IsLevelWithTownArea(RoomLevelOf(user))) return 0;
    return D2GAME_OffAE6D0(game, user, item, value, x, y, skill);
}

// Every page-0 and page-3 item without flag 0x10 goes to the host's routine;
// the next item is taken first, in case the routine moves this one.
void PassInventoryItems(GameInstance* game, Unit* user) {
    // Only items on the inventory page and the cube page are passed, and only those without flag
    // 0x10.
    if (user->inventory == nullptr) return;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(user->inventory); item != nullptr;) {
        Unit* next = D2COMMON_GetNextInventoryItem(item);
        const ItemData* data = ItemDataOf(item);
        if (data != nullptr && (data->storagePage == kItemPageInventory || data->storagePage == kItemPageCube) &&
            D2COMMON_CheckItemFlag(item, kItemFlagSkipped, kInventoryPassLine, kInventoryPassSource) == 0)
            MrvnOut_D2GAME_OffD6BC0(user, item, game);
        item = next;
    }
}

int32_t RunSkillItem(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y, int32_t skill) {
    if (game == nullptr || user == nullptr || item == nullptr) return 0;
    // The used flag is cleared before any check, so even a refused use leaves it cleared.
    D2COMMON_SetItemFlag(item, kItemFlagUsed, 0);
    // A negative skill is replaced by the record's skill field, but only when that field is
    // non-zero.
    if (skill < 0)
        if (const ItemRecord* record = ItemRecordOf(item); record != nullptr && record->fieldFA != 0)
            skill = record->fieldFA;
    // Apart from kNoSkill, the user must own the skill at a level above 0, or the use ends with 0.
    if (skill != kNoSkill) {
        UnitSkill* owned = D2COMMON_Ord10708(user, skill, -1);
        if (owned == nullptr || D2COMMON_GetSkillLevel(user, owned, 1) <= 0) return 0;
    }
    // Only the entry-5 skill and the inventory-pass skill act here. Whatever happens, the answer
    // is 0.
    if (skill == kItemUseEntry5Skill) {
        RunEntry5(game, user, item, value, x, y, skill);
    } else if (skill == kInventoryPassSkill && D2COMMON_Ord10640(user) > 0) {
        PassInventoryItems(game, user);
        D2COMMON_Ord10689(user, kInventoryPassValue, 0);
    }
    return 0;
}

}   // namespace

// Each fastcall entry forwards its seven values unchanged to the matching routine in the anonymous
// namespace.
int32_t MRVN_FASTCALL UseItemEntry5(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y,
                                    int32_t skill) {
    return RunEntry5(game, user, item, value, x, y, skill);
}

int32_t MRVN_FASTCALL UseItemEntry7(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y,
                                    int32_t skill) {
    return RunEntry7(game, user, item, value, x, y, skill);
}

int32_t MRVN_FASTCALL UseItemEntry11(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y,
                                     int32_t skill) {
    return RunEntry11(game, user, item, value, x, y, skill);
}

int32_t MRVN_FASTCALL UseSkillItem(GameInstance* game, Unit* user, Unit* item, int32_t value, int32_t x, int32_t y,
                                   int32_t skill) {
    return RunSkillItem(game, user, item, value, x, y, skill);
}

// Items of type 221 are gathered first. The host's D29F0 routine then runs on the player. After
// it, each gathered item still on the inventory page with a path gets the changed flag, gets the
// town-area flag set to `on`, and is passed to Ord10050. The player is then updated and refreshed.
void SetTownAreaItemFlag(Unit* player, GameInstance* game, bool on) {
    if (player == nullptr || game == nullptr || player->inventory == nullptr) return;
    // Collected before the host's routine runs, which may rearrange the inventory.
    std::vector<Unit*> items;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(player->inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item))
        if (D2COMMON_CheckItemType(item, kTownAreaItemType) != 0) items.push_back(item);
    D2GAME_OffD29F0(player);
    for (Unit* item : items) {
        const ItemData* data = ItemDataOf(item);
        // An item that D29F0 moved off the inventory page, or that has no path, is skipped and
        // keeps its flags.
        if (data == nullptr || item->path == nullptr || data->storagePage != kItemPageInventory) continue;
        D2COMMON_SetItemFlag(item, kItemFlagChanged, 1);
        D2COMMON_SetItemFlag(item, kItemFlagTownArea, on ? 1 : 0);
        D2COMMON_Ord10050(player->inventory, item);
    }
    // The update and the refresh run once, after all items are flagged, even when no item
    // qualified.
    D2GAME_OffD51A0(game, player, kPlayerUpdateValue);
    D2COMMON_RefreshUnit(player);
}

}   // namespace mrvn
