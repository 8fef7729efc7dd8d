// Server do entries that count charges in a state's stat list: the stacking
// charge whose area grows with its charges (51) and the charge-up strike with
// its three finishing steps (170).
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"
#include "morvane/skills/StrikeSkillParts.h"
#include "morvane/skills/StrikeSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

// The highest progress. ChargeUpStrike clears the charge states once progress has reached it, and
// caps the finishing step at the third.
constexpr int32_t kFullCharges = 3;
constexpr uint32_t kMissBits = 0x8390;   // any of these outside a town is a miss
// Reaching the second charge of kStatChargeWithBonus attaches the short bonus list.
constexpr int32_t kBonusOnCharge = 2;
constexpr uint32_t kBonusListFrames = 3;
constexpr int32_t kBonusStats[] = {60, 62};

// Callers pass 64-bit products, such as charges times duration; SaturatedSum brings them back to
// 32 bits before they are added to the current frame.
uint32_t FrameAfter(const GameInstance* game, int64_t frames) {
    return game->frame + static_cast<uint32_t>(SaturatedSum(frames));
}

// ---- 51 ---------------------------------------------------------------------------------

// The caster's list of the charge state, made with its stat at 0 when missing.
StatList* StackingList(GameInstance* game, Unit* caster, int32_t skill, int32_t level, int32_t state, int32_t stat,
                       int32_t duration) {
    // An existing list is returned untouched. Its skill, level and expiry are left to the caller.
    if (StatList* list = D2COMMON_GetStatListByState(caster, state)) return list;
    const uint32_t end = FrameAfter(game, duration);
    StatList* list =
        D2COMMON_AllocStatList(game->memoryPool, kStatListTimed | kStatListFlag8, end, caster->type, caster->unitId);
    if (list == nullptr) return nullptr;
    D2COMMON_SetStatListState(list, state);
    D2COMMON_Ord10725(list, skill);
    D2COMMON_Ord11081(list, level);
    D2COMMON_SetStatListStat(list, stat, 0, 0);
    D2COMMON_AttachStatList(caster, list, 1);
    D2COMMON_SetStatListCallback(list, HostStateEndCallback());
    ScheduleUnitEvent(game, caster, kTimedEventStateEnd, static_cast<int32_t>(end), nullptr, state, 0);
    return list;
}

int32_t StackingCharge(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    int32_t tx = 0, ty = 0;
    // Without a target point the skill does nothing and answers 0.
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;
    const int32_t state = record->auraState;
    const int32_t stat = record->auraStats[0];
    if (!IsStateId(state) || stat < 0) return 0;   // no charge to count
    DamageRecord damage{};
    MrvnOut_D2GAME_Off9F1A0(static_cast<uint32_t>(skill), caster, &damage, static_cast<uint32_t>(level));
    AddSkillDamage(skill, caster, &damage, level);
    AddRecordFlags(record, &damage);

    const int32_t duration = CasterCalc(caster, record->auraLengthCalc, skill, level);
    StatList* list = StackingList(game, caster, skill, level, state, stat, duration);
    if (list == nullptr) return 0;
    // The count is read before this cast adds to it.
    const int32_t charges = D2COMMON_GetStatListStat(list, stat, 0);
    const int32_t cap = CasterCalc(caster, record->calcs[1], skill, level);
    // Each cast adds one charge up to the cap from the record's second calc; at the cap the count
    // stays.
    if (charges < cap) D2COMMON_SetStatListStat(list, stat, charges + 1, 0);
    // held is the count before this cast, at least 1. Successive casts from none give held values
    // of 1, 1, 2, 3.
    const int64_t held = std::max(charges, 1);

    D2COMMON_RefreshUnit(caster);
    D2COMMON_SetUnitState(caster, state, 1);
    D2COMMON_Ord11039(caster, state, 1);
    // The whole list's end moves to held × duration from now: a duration of 100 with 2 held ends
    // 200 frames later.
    const uint32_t end = FrameAfter(game, held * duration);
    D2COMMON_SetStatListExpireFrame(list, end);
    ScheduleUnitEvent(game, caster, kTimedEventStateEnd, static_cast<int32_t>(end), nullptr, state, 0);

    // The radius is the range calc plus the first calc for each held charge beyond one: range 3,
    // calc 2 and 3 held give 7.
    const int32_t radius =
        SaturatedSum(CasterCalc(caster, record->auraRangeCalc, skill, level) +
                     (held - 1) * static_cast<int64_t>(CasterCalc(caster, record->calcs[0], skill, level)));
    SweepRadius(game, caster, tx, ty, radius, kStrikeSweepFilter,
                reinterpret_cast<const void*>(&MrvnEdge_AreaDealDamageCallback), &damage);
    return 1;
}

// ---- 170 --------------------------------------------------------------------------------

// Every charge state the caster holds loses its list.
void ClearChargeStates(Unit* caster) {
    const DataTables* tables = GameDataTables();
    const int32_t count = tables != nullptr ? tables->chargeStateCount : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int16_t* state = ChargeStateAt(tables, i);
        // Only states the caster has set are looked up, and a set state without a list is skipped.
        if (state == nullptr || D2COMMON_GetUnitState(caster, *state) == 0) continue;
        if (StatList* list = D2COMMON_GetStatListByState(caster, *state)) D2COMMON_FreeStatList(list);
    }
    D2COMMON_Ord10993(caster);
}

void AddChargeBonus(GameInstance* game, Unit* caster, int32_t value) {
    // The bonus list is tied to no state; it only carries both bonus stats at the value and
    // expires after kBonusListFrames.
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag4, FrameAfter(game, kBonusListFrames),
                                            caster->type, caster->unitId);
    if (list == nullptr) return;
    for (int32_t stat : kBonusStats) D2COMMON_SetStatListStat(list, stat, value, 0);
    D2COMMON_AttachStatList(caster, list, 1);
}

int32_t ChargeUpStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    // At full progress the charges start over from 0 before this strike.
    int32_t progress = GetHighestStateProgress(caster);
    if (progress == kFullCharges) {
        ClearChargeStates(caster);
        progress = 0;
    }
    Unit* target = RefreshedPathTarget(game, caster);
    if (target == nullptr) return 0;
    // A player target inside a town area counts a landed hit even when miss bits are set.
    const bool town = target->type == kUnitPlayer && IsUnitInLevelWithTownArea(target);

    DamageRecord blow{};
    blow.flags |= kRecordFlagStrike;
    const uint32_t hit = RollAttackHit(target, caster, game, StrikeHitBonus(caster, skill, level, true), 0);
    blow.hitFlags = hit;
    const int32_t chargeStat = record->auraStats[0];
    const int32_t chargeState = record->auraState;

    int32_t charges = 0;
    int32_t added = 0;
    // Charges are added only for a landed hit that passes the miss test, and only when the record
    // names a charge stat.
    if ((hit & kHitLanded) != 0 && (town || (hit & kMissBits) == 0) && chargeStat >= 0) {
        StatList* list = D2COMMON_GetStatListByState(caster, chargeState);
        charges = list != nullptr ? D2COMMON_GetStatListStat(list, chargeStat, 0) : 0;
        // The progress is at most 3: the count always reaches past it.
        while (progress >= charges) {
            // The local count rises by one per call: progress 1 with no charges calls this twice,
            // ending with charges and added both at 2.
            ApplySkillTimedEffect(game, skill, level, chargeState, chargeStat, caster);
            ++added;
            // charges + 1 == 2 means the second charge is being added now.
            if (chargeStat == kStatChargeWithBonus && charges + 1 == kBonusOnCharge)
                AddChargeBonus(game, caster, CasterCalc(caster, record->calcs[0], skill, level));
            ++charges;
        }
    }

    MrvnOut_D2GAME_Off922A0(caster, &blow);
    D2GAME_AddWeaponDamage(game, caster, target, &blow, 0, kFullSourceWeight);
    // This host step runs only with exactly one charge, and not for the bonus stat.
    if (charges == 1 && chargeStat != kStatChargeWithBonus) MrvnOut_D2GAME_Off91E30(caster, &blow);
    PrepareSkillDamage(caster, kFullSourceWeight, &blow, game, target);

    const uint32_t result = blow.hitFlags;
    // The miss test is repeated on the final hit flags, since the damage steps before it may have
    // changed them.
    const bool missed = (result & kHitLanded) == 0 || (!town && (result & kMissBits) != 0);
    StatList* list = chargeStat >= 0 ? D2COMMON_GetStatListByState(caster, chargeState) : nullptr;
    if (missed) {
        if (list != nullptr) {
            // A miss takes back the charges this strike added. If that leaves 0, the list is
            // detached and freed.
            const int32_t left =
                SaturatedSum(static_cast<int64_t>(D2COMMON_GetStatListStat(list, chargeStat, 0)) - added);
            D2COMMON_AddStatListStat(list, chargeStat, left, 0);
            if (left == 0) {
                D2COMMON_DetachStatList(list);
                D2COMMON_FreeStatList(list);
                D2COMMON_Ord10993(caster);
            }
        }
        ApplyHit(game, caster, target);
        return 1;
    }
    if (list != nullptr && charges > 0) {
        // The step, from 1 to 3, selects the progress function and the finisher: 5 charges still
        // use step 3.
        const int32_t step = std::min(charges, kFullCharges);
        const int32_t function = record->progressFunctions[step - 1];
        // A negative entry means the step has no progress function.
        if (function >= 0)
            CallSkillDoTableEntry(static_cast<uint32_t>(function), &MrvnEdge_DoChargeUpStrikeSkill, game, caster, skill,
                                  level);
        StartChargeFinisher(target, caster, skill, level, step);
    }
    ApplyHit(game, caster, target);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL DoStackingChargeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return StackingCharge(game, caster, skill, level, record); });
}

int32_t MRVN_FASTCALL DoChargeUpStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return ChargeUpStrike(game, caster, skill, level, record); });
}

}   // namespace mrvn
