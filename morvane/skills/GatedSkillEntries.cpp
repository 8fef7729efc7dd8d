// Server do entries that decide whether the host's own function for the entry
// runs (39, 47, 54, 56), the portal items of entry 113 and the pair of table
// entries that entry 173 runs.
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/ItemUseEntries.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/skills/StateSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

namespace {

constexpr int kRestrictedLevelSet = 16;   // the header set that, with set 22, keeps entry 47 out
constexpr int32_t kAnySkillOwner = -1;
constexpr int16_t kPortalOnOtherPage = 19;
constexpr int16_t kRidUsed = 6;
constexpr int16_t kRtpUsed = 7;

// 0 without calling the host when the caster's level is in header set 22 or set 16; otherwise
// whatever the host's entry 47 returns.
int32_t LevelRestrictedEntry47(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    const int32_t levelId = UnitLevelId(caster);
    if (IsIdInHeaderSet22(levelId) || IsInHeaderSet(kRestrictedLevelSet, levelId)) return 0;
    return CallHostSkillDoEntry(47, game, caster, skill, level);
}

// The caster must have the skill learned or granted by an item stat, else 0. In town it returns 1
// without casting, so the cast counts as done with no effect; outside town the host's entry 54
// runs, but its result is ignored and 1 is returned.
int32_t OutsideTownEntry54(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    if (D2COMMON_GetUnitSkill(caster, skill, kAnySkillOwner) == nullptr &&
        D2COMMON_GetUnitStat(caster, kStatItemGrantedSkill, skill) == 0)
        return 0;
    Room* room = D2COMMON_GetUnitRoom(caster);
    if (room != nullptr && D2COMMON_IsRoomInTown(room) != 0) return 1;
    CallHostSkillDoEntry(54, game, caster, skill, level);
    return 1;
}

// The host's entry 56 runs only for a caster with player data and pet lists; any other caster gets
// 0.
int32_t GatedEntry56(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    const PlayerData* data = PlayerDataOf(caster);
    if (data == nullptr || data->petLists == nullptr) return 0;
    return CallHostSkillDoEntry(56, game, caster, skill, level);
}

// The first portal item of this skill on the inventory or cube page is used;
// one on another page only marks the caster for an update.
int32_t PortalItem(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // A caster without an inventory finds no item and falls through to the host's entry 113.
    for (Unit* item = caster->inventory != nullptr ? D2COMMON_GetFirstInventoryItem(caster->inventory) : nullptr;
         item != nullptr; item = D2COMMON_GetNextInventoryItem(item)) {
        const ItemRecord* record = ItemRecordOf(item);
        const ItemData* data = ItemDataOf(item);
        // Only items that have a use function and whose fieldFA names this skill are considered.
        if (record == nullptr || data == nullptr || record->useFunction == 0 || record->fieldFA != skill) continue;
        if (data->storagePage != kItemPageInventory && data->storagePage != kItemPageCube) {
            MarkUnitForUpdate(caster, kPortalOnOtherPage, nullptr);
            // Marking does not end the search: later items are still checked, so several items on
            // other pages each mark the caster.
            continue;
        }
        const uint32_t code = ItemCodeOf(item);
        // Only the codes "rid " and "rtp " are used; an item of this skill with any other code is
        // skipped.
        const int16_t update = code == ItemCode("rid ") ? kRidUsed : code == ItemCode("rtp ") ? kRtpUsed : 0;
        if (update == 0) continue;
        int32_t x = 0, y = 0;
        // The item's own position is passed as the point of use.
        GetUnitPosition(item, &x, &y);
        UseSkillItem(game, caster, item, 0, x, y, skill);
        MarkUnitForUpdate(caster, update, nullptr);
        return 1;
    }
    // No usable item was found, so the host's own entry 113 decides.
    return CallHostSkillDoEntry(113, game, caster, skill, level);
}

}   // namespace

// D2GAME_Off93340 runs before the host's entry 39, and only entry 39's result is returned.
int32_t MRVN_FASTCALL DoChainedEntry39Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill, [&](const SkillRecord*) {
        D2GAME_Off93340(game, caster, skill, level);
        return CallHostSkillDoEntry(39, game, caster, skill, level);
    });
}

int32_t MRVN_FASTCALL DoLevelRestrictedEntry47Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return LevelRestrictedEntry47(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoOutsideTownEntry54Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return OutsideTownEntry54(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoGatedEntry56Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return GatedEntry56(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoPortalItemSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill, [&](const SkillRecord*) { return PortalItem(game, caster, skill, level); });
}

// Table entry 22 runs for the given skill, then entry 84 for kPairedSecondSkill at the same level.
// Only the second result is returned.
int32_t MRVN_FASTCALL DoEntry22And84Skill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill, [&](const SkillRecord*) {
        CallSkillDoTableEntry(22, &MrvnEdge_DoEntry22And84Skill, game, caster, skill, level);
        return CallSkillDoTableEntry(84, &MrvnEdge_DoEntry22And84Skill, game, caster, kPairedSecondSkill, level);
    });
}

}   // namespace mrvn
