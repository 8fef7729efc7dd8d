// Start entries that only decide or set up: the life cost (66), the table's
// start entry 32 after calc 3 (68), the weapon's two item types (73), the pet limits (74, 77) and
// the skill's unit event (75).
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/functions/PetFunctions.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/skills/LifeCostRule.h"
#include "morvane/skills/StartSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

constexpr uint32_t kHandedOnStartEntry = 32;
constexpr int32_t kWeaponItemTypeA = 114;
constexpr int32_t kWeaponItemTypeB = 30;
constexpr int16_t kRefusedUpdateCode = 19;
// The key the skill's unit event is looked up and added with (of type kUnitEventSkillStart).
constexpr uint32_t kSkillEventKey = 0x880000;

bool HasPetLists(const Unit* unit) {
    const PlayerData* data = PlayerDataOf(unit);
    return data != nullptr && data->petLists != nullptr;
}

// 1 when the limit lets the pet be added; else the player is told and 0.
int32_t PetLimitAnswer(Unit* unit, int32_t allowed) {
    if (allowed != 0) return 1;
    MarkUnitForUpdate(unit, kRefusedUpdateCode, nullptr);
    return 0;
}

int32_t WeaponTypeCheck(Unit* unit) {
    if (unit->inventory == nullptr) return 0;
    Unit* weapon = D2COMMON_GetWieldedWeapon(unit->inventory);
    if (weapon == nullptr) return 0;
    return D2COMMON_CheckItemType(weapon, kWeaponItemTypeA) != 0 &&
                   D2COMMON_CheckItemType(weapon, kWeaponItemTypeB) != 0
               ? 1
               : 0;
}

int32_t UnitEventSetup(GameInstance* game, Unit* unit, const SkillRecord* record) {
    const int32_t eventId = record->unitEventId;
    if (eventId < 0) return 1;
    // Not confirmed against the host: 0 from the look-up means the unit has no such event yet.
    if (MrvnOut_D2GAME_Off370E0(unit, kSkillEventKey, kUnitEventSkillStart, kSkillEventKey) != 0) return 1;
    MrvnOut_D2GAME_Off9E290(static_cast<uint32_t>(static_cast<int32_t>(record->unitEventFunction)), kSkillEventKey,
                            kUnitEventSkillStart, unit, game, static_cast<uint32_t>(eventId), kSkillEventKey, 0);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL StartLifeCostCheck(GameInstance* game, Unit* unit, int32_t skill, int32_t level) {
    return SkillEntry(game, unit, skill, [&](const SkillRecord* record) {
        const int32_t life = D2COMMON_GetUnitStat(unit, kStatLife, 0);
        const int32_t cost = SkillLifeCost(D2COMMON_EvaluateSkillCalc(unit, record->calcs[0], skill, level),
                                           D2COMMON_EvaluateSkillCalc(unit, record->calcs[1], skill, level), life);
        return LifeCostAllowed(cost, life) ? 1 : 0;
    });
}

int32_t MRVN_FASTCALL StartEntry32Skill(GameInstance* game, Unit* unit, int32_t skill, int32_t level) {
    return SkillEntry(game, unit, skill, [&](const SkillRecord* record) {
        // Evaluated for the host's sake only; its value is not used.
        D2COMMON_EvaluateSkillCalc(unit, record->calcs[2], skill, level);
        return CallSkillStartTableEntry(kHandedOnStartEntry, &MrvnEdge_StartEntry32Skill, game, unit, skill, level);
    });
}

int32_t MRVN_FASTCALL StartWeaponTypeCheck(GameInstance* game, Unit* unit, int32_t skill, int32_t) {
    return SkillEntry(game, unit, skill, [&](const SkillRecord*) { return WeaponTypeCheck(unit); });
}

int32_t MRVN_FASTCALL StartPetLimitCheck(GameInstance* game, Unit* unit, int32_t skill, int32_t) {
    return SkillEntry(game, unit, skill, [&](const SkillRecord*) {
        if (!HasPetLists(unit)) return 0;
        return PetLimitAnswer(unit, EnforcePetLimit(game, unit, 1, 0));
    });
}

int32_t MRVN_FASTCALL StartPetTypeCheck(GameInstance* game, Unit* unit, int32_t skill, int32_t) {
    return SkillEntry(game, unit, skill, [&](const SkillRecord* record) {
        if (!HasPetLists(unit)) return 0;
        return PetLimitAnswer(unit, EnforcePetTypeLimits(game, unit, 0, 0, record->petType));
    });
}

int32_t MRVN_FASTCALL StartUnitEventSetup(GameInstance* game, Unit* unit, int32_t skill, int32_t) {
    return SkillEntry(game, unit, skill, [&](const SkillRecord* record) { return UnitEventSetup(game, unit, record); });
}

}   // namespace mrvn
