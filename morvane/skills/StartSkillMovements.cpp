// Start entries that aim the unit before its do function moves it: the
// locked target (71), the charge (72) and the leap (76). Each needs the
// unit's active skill, whose flags and stored values the do function reads.
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MovementParts.h"
#include "morvane/skills/StartSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

// The value that both Charge and Leap hand to D2COMMON_Ord11031 on the active skill, before they
// set that skill's flags.
constexpr int32_t kStoredValue11031 = 7;

// The distance from the unit to its path's target point, which the skill keeps.
void KeepDistanceToPathTarget(Unit* unit, UnitSkill* active) {
    // Reads the path's current target point, so each caller refreshes the path target first, and
    // both callers have already checked that unit->path is not null.
    D2COMMON_Ord10748(active, D2COMMON_GetUnitDistanceToPoint(unit, unit->path->targetX, unit->path->targetY));
}

// ---- 71 ----------------------------------------------------------------------------------

int32_t TargetLock(Unit* unit) {
    // With no active skill there is nothing to store into, so the entry refuses with 0 before it
    // changes anything.
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr) return 0;
    // Flags are cleared before the target check, so a unit with no target, or one aiming at
    // itself, still leaves with flags 0 and answers 1.
    D2COMMON_SetSkillFlags(active, 0);
    Unit* target = PathTargetOf(unit);
    if (target == nullptr || target == unit) return 1;
    // Id in X, type in Y: no do function reads this pair back.
    D2COMMON_SetSkillTargetX(active, target->unitId);
    D2COMMON_SetSkillTargetY(active, target->type);
    D2COMMON_Ord10336(unit->path, 0);
    int32_t x = 0, y = 0;
    // The position is read from the target at start time, so the path aims where the target stands
    // now rather than at an older point.
    GetUnitPosition(target, &x, &y);
    D2COMMON_SetPathTargetPosition(unit->path, x, y);
    return 1;
}

// ---- 72 ----------------------------------------------------------------------------------

constexpr int32_t kNoTargetType = 6;
constexpr uint32_t kChargeFlags = 0x1001;

// A player in reach of a target in a town area's level gets the host's melee start and its answer.
// Any other case stores the charge's target, speed, flags and distance, sets the moving state and
// answers 1.
int32_t Charge(GameInstance* game, Unit* unit, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || unit->path == nullptr) return 0;
    // The refresh comes before the path target is read, so the charge aims at the host's current
    // target.
    MrvnOut_D2GAME_RefreshPathTarget(unit, game);
    Unit* target = D2COMMON_GetPathTargetUnit(unit->path);
    // Example: a monster in the same spot as such a player never takes this branch, because the
    // unit-type test fails first.
    if (unit->type == kUnitPlayer && target != nullptr && IsUnitInLevelWithTownArea(target) &&
        IsTargetInMeleeRange(unit, target) != 0)
        return static_cast<int32_t>(MrvnOut_D2GAME_OffA2DE0(unit, game, target));

    // An uninterruptible target counts as none, so the charge stores kNoTargetType and id 0 and
    // runs as if nothing were aimed at.
    const bool none = target == nullptr || target == unit || D2COMMON_GetUnitState(target, kStateUninterruptible) != 0;
    // Type in X, id in Y, as the charge's do function reads them.
    D2COMMON_SetSkillTargetX(active, none ? kNoTargetType : target->type);
    D2COMMON_SetSkillTargetY(active, none ? 0 : target->unitId);
    D2COMMON_Ord11031(active, kStoredValue11031);
    SetChargeStartVelocity(unit, record);
    // The flags are set, not or'ed, so any bits left from an earlier use of the skill are replaced
    // by 0x1001.
    D2COMMON_SetSkillFlags(active, kChargeFlags);
    KeepDistanceToPathTarget(unit, active);
    // The moving state comes last, once every stored value the do function reads is in place.
    D2COMMON_SetUnitState(unit, kStateMoving, 1);
    return 1;
}

// ---- 76 ----------------------------------------------------------------------------------

constexpr uint32_t kLeapUnderWay = 0x1;
constexpr uint32_t kLeapFlags = 0x80;

int32_t Leap(GameInstance* game, Unit* unit, int32_t skill) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(unit);
    if (active == nullptr || unit->path == nullptr) return 0;
    // Refused only when the active skill's record is this very skill and bit 0x1 of its flags is
    // set. A different active skill, or a null record, lets the leap go on.
    if (active->record != nullptr && active->record->id == skill &&
        (D2COMMON_GetSkillFlags(active) & kLeapUnderWay) != 0)
        return 0;
    MrvnOut_D2GAME_RefreshPathTarget(unit, game);
    int32_t x = 0, y = 0;
    // A failed landing search refuses before D2GAME_OffE2240 or any stored value touches the unit.
    if (!LeapFromStart(unit, &x, &y)) return 0;
    D2GAME_OffE2240(unit, 1);
    // Unlike the charge, X and Y here hold the landing point's coordinates, not a target type and
    // id.
    D2COMMON_SetSkillTargetX(active, x);
    D2COMMON_SetSkillTargetY(active, y);
    D2COMMON_Ord11031(active, kStoredValue11031);
    D2COMMON_SetSkillFlags(active, kLeapFlags);
    KeepDistanceToPathTarget(unit, active);
    D2COMMON_SetUnitState(unit, kStateMoving, 1);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL StartTargetLockSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t) {
    // None of the three entries uses the trailing level argument. SkillEntry receives the skill id
    // and passes the record it found to the lambda.
    return SkillEntry(game, unit, skill, [&](const SkillRecord*) { return TargetLock(unit); });
}

int32_t MRVN_FASTCALL StartChargeSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t) {
    return SkillEntry(game, unit, skill, [&](const SkillRecord* record) { return Charge(game, unit, record); });
}

int32_t MRVN_FASTCALL StartLeapSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t) {
    // Leap is given the skill id so it can compare it with the active skill's record.
    return SkillEntry(game, unit, skill, [&](const SkillRecord*) { return Leap(game, unit, skill); });
}

}   // namespace mrvn
