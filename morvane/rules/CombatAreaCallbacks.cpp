// The area callbacks of the mod's area skills and the chained burst. Their
// parameter blocks come from the skill that started the sweep; each callback
// checks the sweep's record, its parameters and the unit before use.
#include "morvane/rules/CombatAreaCallbacks.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

// Floor for ChainedBurstRadius: a range calc of 5 at chain 4 gives 1, which is raised to 2.
constexpr int32_t kMinimumBurstRadius = 2;
// Each chain shortens the burst length by 15: a record value of 40 gives 10 at chain 2, and 0
// rather than -5 at chain 3.
constexpr int32_t kBurstLengthPerChain = 15;
// Used in place of kHitLanded for a monster for which Ord10239 answers non-zero and that is not
// the caster's path target.
constexpr uint32_t kHitUndeadNotTargeted = 0x9;
// Passed to Ord10689 on the healed unit after each heal.
constexpr int32_t kHealShown = 26;
// Monsters of these classes are passed over by HostHit, which answers 0 for them without calling
// the host's area hit.
constexpr int32_t kHostHitSkippedClasses[] = {kMonsterClassMinionGuardian, 933, 934, 935, 936};

// Clamps a 64-bit intermediate into int32: 3,000,000,000 becomes INT32_MAX and -3,000,000,000
// becomes INT32_MIN.
int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// A value from `minimum` up to `maximum` drawn from the caster's seed; the
// span is never negative.
int32_t DrawBetween(Unit* caster, int32_t minimum, int32_t maximum) {
    // The difference is taken in 64 bits so that extreme bounds cannot overflow; a maximum below
    // the minimum gives a span of 0, leaving the result decided by the minimum and whatever the
    // seed routine answers for 0.
    const int64_t span = std::max<int64_t>(static_cast<int64_t>(maximum) - minimum, 0);
    const uint32_t drawn =
        MrvnOut_D2GAME_SeedRandom(&caster->seedLow, static_cast<uint32_t>(std::min<int64_t>(span, INT32_MAX)));
    // The draw is added in 64 bits and saturated: a minimum of 10, a maximum of 30 and a draw of 7
    // give 17.
    return Saturated(static_cast<int64_t>(minimum) + static_cast<int32_t>(drawn));
}

// Every calc goes through the chained burst skill, whichever skill started the sweep.
int32_t SkillCalc(Unit* caster, int32_t calc, int32_t level) {
    return D2COMMON_EvaluateSkillCalc(caster, calc, kChainedBurstSkill, level);
}

// One element of the burst: the caster's minimum and maximum less what the
// named state lists add to them, scaled by the host's percent routine.
int32_t BurstElement(Unit* caster, int32_t minimumStat, int32_t maximumStat, std::initializer_list<int32_t> states,
                     int32_t percent) {
    // The state lists' contributions are subtracted, so the named states do not feed the burst;
    // the remainders are scaled by 256 (a minimum of 10 becomes 2560) before being handed on.
    int64_t minimum = D2COMMON_GetUnitStat(caster, minimumStat, 0);
    int64_t maximum = D2COMMON_GetUnitStat(caster, maximumStat, 0);
    for (int32_t state : states)
        if (StatList* list = D2COMMON_GetStatListByState(caster, state)) {
            minimum -= D2COMMON_GetStatListStat(list, minimumStat, 0);
            maximum -= D2COMMON_GetStatListStat(list, maximumStat, 0);
        }
    // The host's routine is handed its first four values (percent, maximum,
    // caster, minimum); the burst names two more (percent again and 0) that
    // its register layout does not take.
    return static_cast<int32_t>(MrvnOut_D2GAME_OffDBED0(static_cast<uint32_t>(percent),
                                                        static_cast<uint32_t>(Saturated(maximum * 256)), caster,
                                                        static_cast<uint32_t>(Saturated(minimum * 256))));
}

// The physical part moves into each element, raised by the element's percent.
void MovePhysicalIntoElements(Unit* caster, DamageRecord* damage) {
    // Physical is read and zeroed first, and each of the three elements then receives the full
    // amount plus its own percent bonus, not a share of it.
    const int32_t physical = damage->physical;
    damage->physical = 0;
    const auto add = [&](int32_t& element, int32_t percentStat) {
        element = Saturated(static_cast<int64_t>(element) + physical +
                            ScalePercent(physical, 100, D2COMMON_GetUnitStat(caster, percentStat, 0)));
    };
    add(damage->fire, kStatFirePercent);
    add(damage->cold, kStatColdPercent);
    add(damage->lightning, kStatLightningPercent);
}

// The unit's state list, renewed to end at `endFrame` or made.
void PutTimedState(GameInstance* game, Unit* unit, Unit* owner, int32_t state, int32_t endFrame, void* callback) {
    // A state with no record changes nothing; a running list only has its end moved, so its owner
    // and callback stay as they were.
    if (StateRecordAt(GameDataTables(), state) == nullptr) return;
    if (StatList* running = D2COMMON_GetStatListByState(unit, state))
        RenewStateEnd(game, unit, running, endFrame);
    else
        AddStateList(game, unit, owner, kStatListTimed, state, endFrame, callback);
}

int32_t FrameAfter(const GameInstance* game, int32_t frames) {
    // The sum is taken in uint32, so a game frame near the top of its range wraps before being
    // cast back.
    return static_cast<int32_t>(game->frame + static_cast<uint32_t>(frames));
}

// Needs the caster's own burst skill entry and its record; level, radius and damage come from
// them, and the radius and length both shrink as chainCount grows.
void RunChainedBurst(GameInstance* game, Unit* centre, Unit* caster, int32_t chainCount) {
    UnitSkill* entry = D2COMMON_GetUnitSkill(caster, kChainedBurstSkill, -1);
    const SkillRecord* record = GetSkillRecord(kChainedBurstSkill);
    if (entry == nullptr || record == nullptr) return;
    const int32_t level = D2COMMON_GetSkillLevel(caster, entry, 1);
    DamageRecord damage{};
    damage.hitFlags = kHitLanded;
    const int32_t radius = ChainedBurstRadius(SkillCalc(caster, record->auraRangeCalc, level), chainCount);

    FillElementalBurst(caster, kChainedBurstSkill, level, record, &damage);
    damage.reducibleLengthA = ChainedBurstLength(record->burstValue, chainCount);

    // Params and damage are locals, and the sweep below receives pointers to them, so they are
    // only valid while this call runs.
    AreaBurstMarkParams params{};
    params.damage = &damage;
    params.markChance = SkillCalc(caster, record->calcs[3], level);
    params.chainCount = chainCount;
    // Mark duration and mark radius come from the record's parameters 4 and 5, and the chance from
    // calc 3.
    params.markFrames = record->parameters[4];
    params.markRadius = record->parameters[5];
    // The centre carries the aura target state for markFrames, with the host routine bound as the
    // state's callback.
    PutTimedState(game, centre, caster, record->auraTargetState, FrameAfter(game, params.markFrames),
                  reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)));
    int32_t x = 0, y = 0;
    GetUnitPosition(centre, &x, &y);
    MrvnOut_D2GAME_ForEachUnitInRadius(game, caster, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                       static_cast<uint32_t>(radius), kAreaSweepFilter,
                                       reinterpret_cast<void*>(&MrvnEdge_AreaBurstMarkCallback), &params, 0);
    // The burst-centre state is set only after the sweep has visited every unit in the radius.
    D2COMMON_SetUnitState(centre, kStateBurstCentre, 0);
}

int32_t HostHit(AreaRecord* sweep, Unit* unit) {
    if (unit->type == kUnitMonster)
        for (int32_t skipped : kHostHitSkippedClasses)
            if (unit->classId == skipped) return 0;
    return D2GAME_Off42EC0(sweep, unit);
}

// Missing parameters or source answer 1 so the sweep goes on; the damage is prepared for source
// (the caster when none is given) but dealt by the sweep's caster.
int32_t SkillHit(AreaRecord* sweep, Unit* unit) {
    const auto* params = static_cast<const AreaSkillHitParams*>(sweep->parameters);
    Unit* caster = sweep->caster;
    GameInstance* game = sweep->game;
    if (params == nullptr) return 1;
    Unit* source = params->source != nullptr ? params->source : caster;
    if (source == nullptr) return 1;
    uint32_t hit = 1;
    // Without rollHit the hit bit stays 1; with it, the roll's answer is combined with the
    // parameters' hit flags.
    if (params->rollHit != 0) {
        const int64_t bonus =
            static_cast<int64_t>(D2COMMON_GetUnitStat(source, kStatAttackRatingPercent, 0)) + params->attackBonus;
        hit = static_cast<uint32_t>(RollHitChance(source, unit, Saturated(bonus), false));
    }
    DamageRecord damage{};
    damage.flags = static_cast<uint32_t>(params->flags);
    damage.hitFlags = static_cast<uint32_t>(params->hitFlags) | hit;
    damage.damagePercent = params->damagePercent;
    damage.hitClass = params->field18;
    MrvnOut_D2GAME_PrepareSkillDamage(source, static_cast<uint32_t>(params->skill), &damage, game, unit);
    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(params->skillId), source, &damage,
                                  static_cast<uint32_t>(params->skillLevel));
    // The host's completion of the record takes the values of the step before
    // (not confirmed against the host).
    MrvnOut_D2GAME_Off9F1A0(static_cast<uint32_t>(params->skillId), source, &damage,
                            static_cast<uint32_t>(params->skillLevel));
    // A divisor of 3 turns 90 into 30; a divisor of -1 negates in 64 bits, so INT32_MIN becomes
    // INT32_MAX.
    if (params->divisor != 0) {
        // INT32_MIN / -1 is the one quotient that does not fit.
        damage.townClearedAmountB = params->divisor == -1 ? Saturated(-static_cast<int64_t>(damage.townClearedAmountB))
                                                          : damage.townClearedAmountB / params->divisor;
    }
    MrvnOut_D2GAME_DealDamage(caster, &damage, game, unit);
    return 1;
}

int32_t DamageOrHeal(AreaRecord* sweep, Unit* unit) {
    Unit* caster = sweep->caster;
    GameInstance* game = sweep->game;
    const auto* params = static_cast<const AreaDamageOrHealParams*>(sweep->parameters);
    // The caster never hits or heals itself; whether a unit is damaged or healed depends on
    // CanAttackTarget alone.
    if (unit == caster || caster == nullptr || params == nullptr) return 1;
    if (MrvnOut_D2GAME_CanAttackTarget(caster, unit, game) != 0) {
        DamageRecord damage{};
        damage.directAmount = DrawBetween(caster, params->damageMinimum, params->damageMaximum);
        damage.hitFlags = unit->type == kUnitMonster && D2COMMON_Ord10239(unit) != 0 && unit != PathTargetOf(caster)
                              ? kHitUndeadNotTargeted
                              : kHitLanded;
        MrvnOut_D2GAME_DealDamage(caster, &damage, game, unit);
    } else {
        const int32_t amount = DrawBetween(caster, params->healMinimum, params->healMaximum);
        MrvnOut_D2GAME_Off4DF20(static_cast<uint32_t>(amount), unit);
        D2COMMON_Ord10689(unit, kHealShown, 0);
    }
    return 1;
}

// Every unit in the sweep is hit by the host routine first; only units with a path, not yet marked
// and strictly within markRadius of the caster get a mark.
int32_t BurstMark(AreaRecord* sweep, Unit* unit) {
    const auto* params = static_cast<const AreaBurstMarkParams*>(sweep->parameters);
    Unit* caster = sweep->caster;
    GameInstance* game = sweep->game;
    if (params == nullptr || caster == nullptr || game == nullptr) return 1;
    // The host's area hit reads the damage record as its sweep's parameters.
    AreaRecord hit = *sweep;
    hit.parameters = params->damage;
    D2GAME_OffA1210(&hit, unit);
    if (unit->path == nullptr || D2COMMON_GetUnitState(unit, kStateBurstMark) != 0) return 1;
    int32_t cx = 0, cy = 0, ux = 0, uy = 0;
    GetUnitPosition(caster, &cx, &cy);
    GetUnitPosition(unit, &ux, &uy);
    const int64_t dx = ux - cx, dy = uy - cy;
    const int64_t radius = params->markRadius;
    // Squared distances in 64 bits: with a radius of 5, dx 3 and dy 4 give 25, which is not below
    // 25, so the unit is left unmarked.
    if (dx * dx + dy * dy >= radius * radius) return 1;
    // The mark ends one frame after the scheduled chain event, so the unit still carries it when
    // that event fires.
    PutTimedState(game, unit, caster, kStateBurstMark, FrameAfter(game, params->markFrames + 1),
                  reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off38E60)));
    // The caster's path target is never chained from; a markChance of 0 or less never chains and
    // 100 or more always does, since the roll is taken modulo 100.
    if (unit != PathTargetOf(caster) &&
        NextUnitRandom(caster) % 100 < static_cast<uint32_t>(std::max(params->markChance, 0)))
        ScheduleUnitEvent(game, unit, kTimedEventCallback, FrameAfter(game, params->markFrames),
                          &MrvnEdge_ChainedBurstSkillCallback, KeepUnitKey(KeyOfUnit(caster)),
                          Saturated(int64_t{params->chainCount} + 1));
    return 1;
}

}   // namespace

// A range calc of 8 at chain 3 gives 5; the subtraction is done in 64 bits so that no chain count
// can overflow it.
int32_t ChainedBurstRadius(int32_t rangeCalc, int32_t chainCount) {
    return static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(rangeCalc) - chainCount, kMinimumBurstRadius));
}

int32_t ChainedBurstLength(int32_t recordValue, int32_t chainCount) {
    return Saturated(
        std::max<int64_t>(static_cast<int64_t>(recordValue) - int64_t{kBurstLengthPerChain} * chainCount, 0));
}

void FillElementalBurst(Unit* caster, int32_t skill, int32_t level, const SkillRecord* record, DamageRecord* damage) {
    // Each element's percent is the caster's stat plus the record's calc: calc 0 for fire, 1 for
    // cold, 2 for lightning.
    const auto percent = [&](int32_t stat, int calc) {
        return Saturated(static_cast<int64_t>(D2COMMON_GetUnitStat(caster, stat, 0)) +
                         D2COMMON_EvaluateSkillCalc(caster, record->calcs[calc], skill, level));
    };
    damage->fire = BurstElement(caster, 48, 49, {35, 16}, percent(kStatFirePercent, 0));
    damage->cold = BurstElement(caster, 54, 55, {43, 188}, percent(kStatColdPercent, 1));
    damage->lightning = BurstElement(caster, 50, 51, {46}, percent(kStatLightningPercent, 2));
    // Skill damage is added before the physical part is moved, so the physical damage this adds is
    // spread into the elements as well.
    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(skill), caster, damage, static_cast<uint32_t>(level));
    MovePhysicalIntoElements(caster, damage);
}

}   // namespace mrvn

using namespace mrvn;

// A missing record or unit goes on to the next unit.
int32_t MRVN_STDCALL mrvn::AreaHostHitCallback(AreaRecord* sweep, Unit* unit) {
    return sweep == nullptr || unit == nullptr ? 1 : HostHit(sweep, unit);
}
int32_t MRVN_STDCALL mrvn::AreaSkillHitCallback(AreaRecord* sweep, Unit* unit) {
    return sweep == nullptr || unit == nullptr ? 1 : SkillHit(sweep, unit);
}
int32_t MRVN_STDCALL mrvn::AreaBurstMarkCallback(AreaRecord* sweep, Unit* unit) {
    return sweep == nullptr || unit == nullptr ? 1 : BurstMark(sweep, unit);
}
int32_t MRVN_STDCALL mrvn::AreaDamageOrHealCallback(AreaRecord* sweep, Unit* unit) {
    return sweep == nullptr || unit == nullptr ? 1 : DamageOrHeal(sweep, unit);
}

void MRVN_STDCALL mrvn::ChainedBurstSkillCallback(GameInstance* game, Unit* centre, int32_t, int32_t casterHandle,
                                                  int32_t chainCount) {
    // The caster is reached through its kept key rather than a pointer, and a key that yields no
    // unit ends the chain without a burst.
    UnitKey key;
    if (!TakeUnitKey(casterHandle, &key)) return;
    Unit* from = FindKeyedUnit(game, key);
    if (game == nullptr || centre == nullptr || from == nullptr) return;
    RunChainedBurst(game, centre, from, chainCount);
}
