// Server do entries that put the skill's aura state or a curse on units: on
// the units in range (6), on the caster and in range (25), as a taunting
// curse (71), one of the host's four curses (112), after a teleport (155,
// 157), with the host's difficulty hit (160) and on the caster after marking
// its target (165).
#include <algorithm>
#include <climits>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/functions/Teleport.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedStates.h"
#include "morvane/skills/LifeCostRule.h"
#include "morvane/skills/StateSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

namespace {

// Divisor 0 lays the full values. Divisor 2 is used only by entry 25, where the caster receives
// the aura before the sweep.
constexpr int32_t kNoDivisor = 0;
constexpr int32_t kSharedDivisor = 2;
constexpr int32_t kSweepApplies = 1;   // the radius walk's last argument where states are laid
constexpr int32_t kSweepHits = 0;      // and where the host hits
// Both curse blocks set flag08 to this value.
constexpr int32_t kCurseFlag = 1;
constexpr int32_t kSkillValueKind = 1;   // D2Common ordinal 10510's last value

// The host's four curses, drawn by the low two bits of the caster's next draw.
constexpr int kRandomCurses = 4;
// Masking with 3 keeps the draw's low two bits, so k is 0 to 3. Example: a draw of 0x2E gives 0x2E
// & 3 = 2, which reads the host table's third entry and takes case 2 of FillRandomCurse.
constexpr uint32_t kRandomCurseMask = kRandomCurses - 1;
// The -50 fills the single stat of curses 0 and 1 and the first four stats of curse 3, whose fifth
// stat gets -10.
constexpr int32_t kCursePenalty = -50;
constexpr int32_t kCurseLightPenalty = -10;
// The four stats that curse 3 lowers together, written into statIds[0] to statIds[3].
constexpr int32_t kStatsCurseD[] = {kStatVelocity, kStatFasterCastRate, kStatAttackRate, kStatCastRateShadow};
constexpr int32_t kCurseSweepZero = 0;
constexpr int32_t kCurseSweepKind = 3;

// The order matters: index 0 goes into params.statId, and indices 1 to 3 go into furtherStatIds[0]
// to furtherStatIds[2].
constexpr int32_t kNovaStats[] = {kStatFirePercent, kStatColdPercent, kStatLightningPercent, kStatPoisonPercent};

// Folds a 64-bit intermediate into int32 without wrapping; for example, 3000000000 becomes
// INT32_MAX.
int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

void SweepRadius(GameInstance* game, Unit* caster, int32_t radius, int32_t filter, const void* callback, void* context,
                 int32_t last) {
    // A centre of (0, 0) sweeps around the caster itself.
    MrvnOut_D2GAME_ForEachUnitInRadius(game, caster, 0, 0, static_cast<uint32_t>(radius), static_cast<uint32_t>(filter),
                                       callback, context, static_cast<uint32_t>(last));
}

// This is the same edge function that ApplyToCaster calls directly, so the caster and the swept
// units get the same handling.
const void* StateCallback() { return reinterpret_cast<const void*>(&MrvnEdge_ApplySkillStateToTarget); }

void ApplyToCaster(GameInstance* game, Unit* caster, SkillStateParams* params) {
    // Value-initialised, so every field not set below starts at zero.
    SkillStateCall call{};
    call.game = game;
    call.caster = caster;
    call.field08 = kSkillStateCallCount;
    call.parameters = params;
    // A direct call rather than a sweep, so the caster is covered whatever the radius or filter.
    ApplySkillStateToTarget(&call, caster);
}

// The skill's aura state for the sweeps of entries 6, 25 and 160: its target
// state, which must be one of the host's.
bool AuraTargetParams(Unit* caster, const SkillRecord* record, int32_t skill, int32_t level, int32_t divisor,
                      SkillStateParams* params) {
    // The short-circuit keeps FillSkillAuraParams from ever seeing a state that IsStateId rejects.
    return IsStateId(record->auraTargetState) &&
           FillSkillAuraParams(caster, record, skill, level, record->auraTargetState, divisor, params);
}

// ---- 6, 25 --------------------------------------------------------------------------------

int32_t AreaState(GameInstance* game, Unit* caster, int32_t skill, int32_t level, bool casterFirst) {
    SkillRecord record;
    // The record is copied here rather than taken from SkillEntry; a failed copy refuses with 0.
    if (!CopySkillRecord(skill, &record)) return 0;
    SkillStateParams params{};
    // The aura is checked before anything is applied, so a bad state refuses entry 25 before the
    // caster is touched as well.
    if (!AuraTargetParams(caster, &record, skill, level, casterFirst ? kSharedDivisor : kNoDivisor, &params)) return 0;
    const int32_t radius = CasterCalc(caster, record.auraRangeCalc, skill, level);
    // The caster is handled first, and the sweep then reuses the same params object.
    if (casterFirst) ApplyToCaster(game, caster, &params);
    SweepRadius(game, caster, radius, record.auraFilter, StateCallback(), &params, kSweepApplies);
    return 1;
}

// ---- 71 -----------------------------------------------------------------------------------

int32_t AreaCurse(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // These params serve only as a source of values; they are copied into the curse block and
    // never applied themselves.
    SkillStateParams aura{};
    if (!AuraTargetParams(caster, record, skill, level, kNoDivisor, &aura)) return 0;
    CurseBlock block{};
    block.game = game;
    block.caster = caster;
    block.flag08 = kCurseFlag;
    block.skillId = skill;
    block.skillLevel = level;
    block.duration = aura.duration;
    block.statIds[0] = aura.statId;
    block.statValues[0] = aura.statValue;
    // Slot i of the block takes further stat i-1, so block slot 1 holds the aura's first further
    // stat.
    for (int i = 1; i < kCurseStats; ++i) {
        block.statIds[i] = aura.furtherStatIds[i - 1];
        block.statValues[i] = aura.furtherStatValues[i - 1];
    }
    block.stateId = aura.stateId;
    const int32_t radius = CasterCalc(caster, record->auraRangeCalc, skill, level);
    SweepRadius(game, caster, radius, record->auraFilter,
                reinterpret_cast<const void*>(&MrvnEdge_AreaTauntCurseCallback), &block, kSweepApplies);
    return 1;
}

// ---- 112 ----------------------------------------------------------------------------------

void FillRandomCurse(uint32_t k, CurseBlock* block) {
    // Only case 2 leaves every stat slot at kNoStat and sets host fields instead. The default case
    // covers k equal to 3.
    switch (k) {
        case 0:
            block->statIds[0] = kStatDamageResist;
            block->statValues[0] = kCursePenalty;
            break;
        case 1:
            block->statIds[0] = kStatDamagePercent;
            block->statValues[0] = kCursePenalty;
            break;
        case 2:
            block->host50 = 1;
            block->host54 = 2;
            block->host5C = 5;
            block->host60 = 5;
            break;
        default:
            // Only this curse sets flag0C, and it fills five stat slots.
            block->flag0C = kCurseFlag;
            for (int i = 0; i < 4; ++i) {
                block->statIds[i] = kStatsCurseD[i];
                block->statValues[i] = kCursePenalty;
            }
            block->statIds[4] = kStatDamageResist;
            block->statValues[4] = kCurseLightPenalty;
            break;
    }
}

int32_t RandomCurse(GameInstance* game, Unit* caster, int32_t level) {
    const uint32_t k = NextUnitRandom(caster) & kRandomCurseMask;
    // The host variable's address is indexed as an array of four skill ids; the mask keeps k
    // inside it.
    const int32_t curse = (&MRVN_HOST_VARIABLE(D2GAME_OffFB454))[k];
    // The drawn curse's record, not the cast skill's, supplies the range, length and state. Only
    // the level comes from the cast.
    const SkillRecord* record = AcceptedSkillRecord(curse);
    // The draw has already advanced the caster's random state, even when this check refuses.
    if (record == nullptr || !IsStateId(record->auraTargetState)) return 0;
    // The caster is marked as soon as the curse's record is accepted, whatever the host routine
    // answers later.
    MarkActed(caster);
    const int32_t radius = CasterCalc(caster, record->auraRangeCalc, curse, level);
    CurseBlock block{};
    block.game = game;
    block.caster = caster;
    block.flag08 = kCurseFlag;   // as the taunting curse fills it; not stated for these four
    block.skillId = curse;
    block.skillLevel = level;
    block.duration = CasterCalc(caster, record->auraLengthCalc, curse, level);
    // Every slot starts at kNoStat, so FillRandomCurse fills only the slots its curse uses.
    for (int32_t& stat : block.statIds) stat = kNoStat;
    block.stateId = record->auraTargetState;
    FillRandomCurse(k, &block);
    // The entry answers whatever the host's area routine returns, not a fixed 1.
    return D2GAME_OffA0AD0(game, kCurseSweepZero, kCurseSweepKind, caster, radius,
                           reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off50250)), &block);
}

// ---- 155 ----------------------------------------------------------------------------------

int32_t TeleportNova(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // When the teleport check fails, no ring is spawned and no state is applied.
    if (CanTeleportTo(game, caster, 0, 0, 1) == 0) return 0;
    int32_t x = 0, y = 0;
    GetUnitPosition(caster, &x, &y);
    const int32_t missile = record->serverMissiles[0];
    // A count of zero or less skips the ring, but the state can still follow.
    const int32_t count = CasterCalc(caster, record->calcs[1], skill, level);
    if (IsMissileId(missile) && count > 0)
        SpawnMissileRingServer(game, caster, missile, skill, level, D2COMMON_GetMissileLevelValue(missile, level),
                               count, x, y, nullptr, false, false);
    // Without a valid aura state, the skill still answers 1 after the teleport and the ring.
    if (!IsStateId(record->auraState)) return 1;

    // Worked in 64 bits so the subtraction cannot overflow. Example: parameters[1] of 40 and calc
    // 0 of 15 give g = 25.
    const int64_t g = int64_t{record->parameters[1]} - CasterCalc(caster, record->calcs[0], skill, level);
    const int32_t share = Saturate(g);
    SkillStateParams params{};
    params.skillId = skill;
    params.skillLevel = level;
    params.duration = CasterCalc(caster, record->auraLengthCalc, skill, level);
    params.stateId = record->auraState;
    params.divisor = kNoDivisor;
    for (int i = 0; i < 4; ++i) {
        const int32_t own = D2COMMON_GetUnitStat(caster, kNovaStats[i], 0);
        // Each value is -g less the caster's own stat scaled by share. With g = 25, the first term
        // is -25 for all four stats.
        const int32_t value = Saturate(-g - ScalePercent(own, 100, static_cast<double>(share)));
        (i == 0 ? params.statId : params.furtherStatIds[i - 1]) = kNovaStats[i];
        (i == 0 ? params.statValue : params.furtherStatValues[i - 1]) = value;
    }
    // Only further slots 0 to 2 carry the nova stats; every slot from 3 up is emptied with kNoStat
    // and -1.
    for (int i = 3; i < kFurtherSkillStats; ++i) {
        params.furtherStatIds[i] = kNoStat;
        params.furtherStatValues[i] = -1;
    }
    ApplyToCaster(game, caster, &params);
    return 1;
}

// ---- 157 ----------------------------------------------------------------------------------

int32_t LifeCostState(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // A state the host does not have would take the life and give nothing back.
    if (!IsStateId(record->auraState) || CanTeleportTo(game, caster, 0, 0, 1) == 0) return 0;
    // Life is read first because SkillLifeCost works from it.
    const int32_t life = D2COMMON_GetUnitStat(caster, kStatLife, 0);
    const int32_t cost = SkillLifeCost(CasterCalc(caster, record->calcs[0], skill, level),
                                       CasterCalc(caster, record->calcs[1], skill, level), life);
    // The refusal comes before any life is taken.
    if (!LifeCostAllowed(cost, life)) return 0;
    // The cost is paid back over the state's length: a length that is not
    // positive would divide by zero or never end, so it refuses first.
    const int32_t length = CasterCalc(caster, record->auraLengthCalc, skill, level);
    if (length <= 0) return 0;
    // Life is removed only after every check has passed, so a refused cast costs nothing.
    D2COMMON_SetUnitStat(caster, kStatLife, life - cost, 0);
    TimedStateParams timed{};
    timed.caster = caster;
    timed.target = caster;
    timed.skillId = skill;
    timed.skillLevel = level;
    timed.duration = length;
    // Only the first aura stat receives the payback.
    timed.statId = record->auraStats[0];
    // Example: a cost of 100 over a length of 30 gives 100 / 30 + 1 = 4. Any cost below the length
    // still gives 1.
    timed.statValue = Saturate(int64_t{cost} / length + 1);
    timed.stateId = record->auraState;
    ApplyTimedState(timed);
    return 1;
}

// ---- 160 ----------------------------------------------------------------------------------

int32_t DifficultyArea(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    SkillRecord record;
    if (!CopySkillRecord(skill, &record)) return 0;
    // The game's difficulty selects the record; a null record refuses before anyone is hit.
    const DifficultyRecord* difficulty = D2COMMON_Ord10237(game->difficulty);
    if (difficulty == nullptr) return 0;
    // The aura that follows the hit is checked first: a refusal hits no one.
    SkillStateParams params{};
    if (!AuraTargetParams(caster, &record, skill, level, kNoDivisor, &params)) return 0;
    AreaDifficultyHitParams hit{};
    hit.calc2 = CasterCalc(caster, record.calcs[1], skill, level);
    hit.calc1 = CasterCalc(caster, record.calcs[0], skill, level);
    hit.difficultyValue = difficulty->areaValue;
    hit.skillValue = D2COMMON_Ord10510(caster, skill, level, kSkillValueKind);
    hit.elementType = record.elementType;
    hit.radius = CasterCalc(caster, record.auraRangeCalc, skill, level);
    // The hit sweep passes 0 as its last argument and the state sweep passes 1. Both use the same
    // radius and filter, and the hit sweep runs first.
    SweepRadius(game, caster, hit.radius, record.auraFilter,
                reinterpret_cast<const void*>(&MrvnEdge_AreaHostHitCallback), &hit, kSweepHits);
    SweepRadius(game, caster, hit.radius, record.auraFilter, StateCallback(), &params, kSweepApplies);
    return 1;
}

// ---- 165 ----------------------------------------------------------------------------------

int32_t MarkAndBuff(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // The path target is read without a refresh.
    Unit* target = PathTargetOf(caster);
    if (target == nullptr || target == caster) return 0;
    // The mark and refresh happen before the aura check, so a later refusal for a bad state still
    // leaves the target marked while the entry answers 0.
    D2COMMON_SetUnitState(target, kStateMarked, 1);
    D2COMMON_RefreshUnit(target);
    // Without a first aura stat the mark alone is the skill's act.
    if (record->auraStats[0] >= 0) {
        // If there is a first aura stat but the state is invalid, the entry answers 0, leaves the
        // target marked and does not mark the caster as acted.
        if (!IsStateId(record->auraState)) return 0;
        SkillStateParams params{};
        // FillSkillAuraParams' answer is not checked here, unlike in AuraTargetParams.
        FillSkillAuraParams(caster, record, skill, level, record->auraState, kNoDivisor, &params);
        ApplyToCaster(game, caster, &params);
    }
    // Only paths that reach this point mark the caster as acted.
    MarkActed(caster);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL DoAreaStateSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // SkillEntry's record goes unused here because AreaState copies its own.
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return AreaState(game, caster, skill, level, false); });
}

int32_t MRVN_FASTCALL DoSelfAndAreaStateSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return AreaState(game, caster, skill, level, true); });
}

int32_t MRVN_FASTCALL DoAreaCurseSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return AreaCurse(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoRandomCurseSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    // The skill id is used only by SkillEntry; RandomCurse works from the curse id it draws.
    return SkillEntry(game, caster, skill, [&](const SkillRecord*) { return RandomCurse(game, caster, level); });
}

int32_t MRVN_FASTCALL DoTeleportNovaSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return TeleportNova(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoLifeCostStateSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return LifeCostState(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoDifficultyAreaSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return DifficultyArea(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoMarkAndBuffSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return MarkAndBuff(game, caster, record, skill, level); });
}

}   // namespace mrvn
