// Start entries that act before the do function: the state that grants its
// skill (28), the prepared melee hit (29) and a monster's restore around it
// (67).
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/TimedStates.h"
#include "morvane/skills/StartSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

// ---- 28 ----------------------------------------------------------------------------------

int32_t GrantingState(Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // The state is granted only when the unit has the skill itself or holds it through the
    // item-granted stat for this skill; otherwise the entry answers 0 before anything is changed.
    if (D2COMMON_GetUnitSkill(unit, skill, -1) == nullptr &&
        D2COMMON_GetUnitStat(unit, kStatItemGrantedSkill, skill) == 0)
        return 0;
    // An answer of 0 from the host's spawn-class look-up for this skill and unit also ends the
    // entry with nothing changed.
    if (MrvnOut_D2GAME_GetSkillSpawnClass(static_cast<uint32_t>(skill), unit) == 0) return 0;
    // The aura length calc is the state's duration; zero or negative means no state and an answer
    // of 0.
    const int32_t length = D2COMMON_EvaluateSkillCalc(unit, record->auraLengthCalc, skill, level);
    if (length <= 0) return 0;
    const int32_t state = record->auraState;
    if (!IsStateId(state)) return 0;

    MrvnOut_D2GAME_Off9EA30(unit, static_cast<uint32_t>(state), 0);
    // The timed state goes on the unit itself, as both caster and target, carrying a strength stat
    // of value 0 and no end callback.
    TimedStateParams params{};
    params.caster = unit;
    params.target = unit;
    params.skillId = skill;
    params.skillLevel = level;
    params.duration = length;
    params.statId = kStatStrength;
    params.statValue = 0;
    params.stateId = state;
    params.endCallback = nullptr;
    StatList* list = ApplyTimedState(params);
    // Every step after this works on the list, so a null list ends the entry with 0 and no skill
    // stats recorded.
    if (list == nullptr) return 0;
    MrvnOut_D2GAME_Off448E0(record, unit, list, static_cast<uint32_t>(skill), static_cast<uint32_t>(level));
    // The granting skill and its level are written as stats on the state's list, after the host's
    // call with the record.
    D2COMMON_SetStatListStat(list, kStatStateSkill, skill, 0);
    D2COMMON_SetStatListStat(list, kStatStateSkillLevel, level, 0);
    D2COMMON_Ord11039(unit, state, 1);
    return 1;
}

// ---- 29 ----------------------------------------------------------------------------------

constexpr int32_t kStrikeReach = 1;
constexpr uint32_t kPreparedStrikeWeight = 128;

int32_t PreparedStrike(GameInstance* game, Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // The path target is refreshed through the host before it is read, so the checks below see the
    // current target.
    if (D2COMMON_GetUnitActiveSkill(unit) == nullptr || unit->path == nullptr) return 0;
    MrvnOut_D2GAME_RefreshPathTarget(unit, game);
    Unit* target = D2COMMON_GetPathTargetUnit(unit->path);
    // A missing target, the unit itself, or a target out of melee reach answers 0 and nothing is
    // sent to the host.
    if (target == nullptr || target == unit || IsTargetInMeleeRange(unit, target) == 0) return 0;

    DamageRecord damage{};
    // The roll uses the skill's hit bonus at this level; on a miss the damage fill is skipped, but
    // the record, holding only these hit flags, is still handed on at the end.
    damage.hitFlags = RollAttackHit(target, unit, game, D2COMMON_GetSkillHitBonus(unit, skill, level), kStrikeReach);
    if ((damage.hitFlags & kHitLanded) != 0) {
        // Calc 0 is the percent handed to OffDC530 with the record's source-damage weight; its
        // answer becomes the physical damage.
        const int32_t percent = D2COMMON_EvaluateSkillCalc(unit, record->calcs[0], skill, level);
        damage.physical = static_cast<int32_t>(
            MrvnOut_D2GAME_OffDC530(static_cast<uint32_t>(percent), 0, unit, 1, 0, 0, 0, record->sourceDamageWeight));
        if (record->elementType != 0) {
            // Calc 3 gives the element length; the element type is set only when that length is
            // nonzero, so a zero length leaves the hit without an element.
            damage.elementLength = D2COMMON_EvaluateSkillCalc(unit, record->calcs[3], skill, level);
            if (damage.elementLength != 0) damage.elementType = record->elementType;
        }
        MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(skill), unit, &damage, static_cast<uint32_t>(level));
        // The record's flags are merged in after AddSkillDamage; a landed hit always has bit 0 set
        // in its damage flags.
        damage.hitFlags |= static_cast<uint16_t>(record->resultFlags);
        damage.flags = static_cast<uint32_t>(record->hitFlags) | 1u;
    }
    MrvnOut_D2GAME_PrepareSkillDamage(unit, kPreparedStrikeWeight, &damage, game, target);
    return 1;
}

// ---- 67 ----------------------------------------------------------------------------------

constexpr int32_t kRestoreLife = 6;   // the kinds are the stats restored
constexpr int32_t kRestoreMana = 8;

int32_t RestoreArea(GameInstance* game, Unit* unit, const SkillRecord* record, int32_t skill, int32_t level) {
    // Only monsters use this entry, and only with a positive skill id.
    if (unit->type != kUnitMonster || skill <= 0) return 0;
    Unit* target = MoveUnitAndFindBlocker(game, unit);
    // A target that already has the restore mark is skipped, so a target is handled at most once
    // while it keeps the mark.
    if (target == nullptr || D2COMMON_GetUnitState(target, kStateRestoreMark) != 0) return 0;
    // A target owned by a player is left alone; an ownerId of 0 counts as no owner whatever its
    // owner type.
    if (target->ownerId != 0 && target->ownerType == kUnitPlayer) return 0;
    // Kept before the kind is known: a refused kind leaves the mark.
    D2COMMON_SetUnitState(target, kStateRestoreMark, 1);
    D2COMMON_RefreshUnit(target);
    const int32_t radius = D2COMMON_EvaluateSkillCalc(unit, record->auraRangeCalc, skill, level);
    const int32_t kind = D2COMMON_EvaluateSkillCalc(unit, record->calcs[2], skill, level);
    if (kind != kRestoreLife && kind != kRestoreMana) return 0;
    const int32_t low = D2COMMON_EvaluateSkillCalc(unit, record->calcs[0], skill, level);
    const int32_t high = D2COMMON_EvaluateSkillCalc(unit, record->calcs[1], skill, level);
    // The span is taken in 64 bits so high minus low cannot overflow; for low 10 and high 30 the
    // seeded draw, bounded by 20, is added to 10, and a span of 0 or less keeps low.
    const int64_t span = static_cast<int64_t>(high) - low;
    int64_t amount = low;
    if (span > 0)
        amount += MrvnOut_D2GAME_SeedRandom(&unit->seedLow, static_cast<uint32_t>(span > INT32_MAX ? INT32_MAX : span));
    AreaRestoreParams params{};
    // The sum is clamped back to the int32 range before it goes into the callback's parameters.
    params.amount = static_cast<int32_t>(amount > INT32_MAX ? INT32_MAX : amount);
    params.stat = kind;
    // The host walks the units within the radius around the caster, under the record's aura
    // filter, and calls AreaRestoreCallback with these params for each.
    MrvnOut_D2GAME_ForEachUnitInRadius(game, unit, 0, 0, static_cast<uint32_t>(radius),
                                       static_cast<uint32_t>(record->auraFilter),
                                       reinterpret_cast<void*>(&MrvnEdge_AreaRestoreCallback), &params, 0);
    MrvnOut_D2GAME_Off7A190(target, unit, static_cast<uint32_t>(skill), 1, 0, 0, 0);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL StartGrantingStateSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t level) {
    return SkillEntry(game, unit, skill,
                      [&](const SkillRecord* record) { return GrantingState(unit, record, skill, level); });
}

int32_t MRVN_FASTCALL StartPreparedStrikeSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t level) {
    return SkillEntry(game, unit, skill,
                      [&](const SkillRecord* record) { return PreparedStrike(game, unit, record, skill, level); });
}

int32_t MRVN_FASTCALL StartRestoreAreaSkill(GameInstance* game, Unit* unit, int32_t skill, int32_t level) {
    return SkillEntry(game, unit, skill,
                      [&](const SkillRecord* record) { return RestoreArea(game, unit, record, skill, level); });
}

}   // namespace mrvn
