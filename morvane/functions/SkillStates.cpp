/*
 * Applies skill-driven timed states to units and softens negative resistance values.
 * ApplySkillAuraToTarget fills a parameter block from the skill record through FillSkillAuraParams
 * and hands it to ApplySkillStateToTarget, which halves and divides values, creates the timed
 * state and adds further stats to its list. ApplySkillTimedEffect stacks a counted effect up to
 * three steps on one stat list. ApplySkillEffectToTarget sets a summon's life, stats and granted
 * skills. GetHighestStateProgress reads back the largest first-aura-stat value over active charge
 * states.
 */
#include "morvane/functions/SkillStates.h"

#include <algorithm>
#include <limits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/PetFunctions.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"
#include "morvane/shared/TimedStates.h"

namespace mrvn {

namespace {

constexpr int32_t kFullResistance = 100;
constexpr int32_t kTenth = 10;
// Target flag bit that makes shared values divided, as for another player.
constexpr uint32_t kFlagShared = 0x80000000;

// A timed effect's counter stops growing at 3. Later calls only renew its expiry.
constexpr int32_t kLargestTimedEffectStep = 3;
constexpr int32_t kMaxProgress = 3;
constexpr uint8_t kSkillStartsAtOnce = 0x20;

bool IsHalvedResistStat(int32_t statId) {
    for (int32_t stat : kHalvedResistStats)
        if (stat == statId) return true;
    return false;
}

bool IsStat(int32_t statId) { return GetItemStatCostRecord(statId) != nullptr; }

int32_t StateCount() {
    const DataTables* tables = GameDataTables();
    return tables == nullptr || tables->states == nullptr ? 0 : tables->stateCount;
}

bool IsPlayer(const Unit* unit) { return unit != nullptr && unit->type == kUnitPlayer; }

// Values of shared application are divided when the target is another player,
// is flagged as shared, or the host marks it.
bool DividesFor(Unit* caster, Unit* target) {
    return (IsPlayer(target) && target != caster) || (target->flags & kFlagShared) != 0 ||
           D2COMMON_Ord11104(target) != 0;
}

// Computed in 64 bits and clamped to int32. Base 100, level 3 and percent 25 give 100 + 100 * 2 *
// 25 / 100 = 150, and level 1 keeps the base.
int32_t SaturatedLife(int32_t base, int32_t level, int32_t percent) {
    const int64_t life = int64_t{base} + int64_t{base} * (int64_t{level} - 1) * percent / 100;
    return static_cast<int32_t>(
        std::clamp<int64_t>(life, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void SendTimer(Unit* target, int32_t state, int32_t skill, int32_t level, uint32_t frames) {
    // Only players with a client get the timer message.
    if (const PlayerData* player = PlayerDataOf(target); player != nullptr && player->client != nullptr)
        SendBuffTimerMsg(player->client, state, skill, level, 0, 0, kTimedStateTimerType, frames);
}

}   // namespace

int32_t HalveNegativeResistHook(int32_t value, int32_t statId, Unit* target) {
    // Positive values, other stats and player targets pass unchanged. So do targets for which
    // Ord11104 is non-zero and targets whose resistance is below 100.
    if (target == nullptr || value > 0 || !IsHalvedResistStat(statId) || target->type == kUnitPlayer) return value;
    if (D2COMMON_Ord11104(target) != 0) return value;
    if (D2COMMON_GetUnitStat(target, statId, 0) < kFullResistance) return value;
    // Integer division truncates toward zero, so -25 becomes -12.
    return value / 2;
}

int32_t MRVN_STDCALL ApplySkillStateToTarget(SkillStateCall* call, Unit* target) {
    // The parameter block must be a SkillStateParams. The call's game is used before the target's
    // own.
    if (call == nullptr || target == nullptr || call->parameters == nullptr) return 0;
    const auto& params = *static_cast<const SkillStateParams*>(call->parameters);
    GameInstance* game = call->game != nullptr ? call->game : target->game;
    Unit* caster = call->caster;
    const int32_t state = params.stateId;
    int32_t value = HalveNegativeResistHook(params.statValue, params.statId, target);

    // The refused state never lands on a player from a player, nor on a monster for which Ord10278
    // is non-zero.
    if (state == kStateRefusedBetweenPlayers &&
        ((IsPlayer(caster) && IsPlayer(target)) || (target->type == kUnitMonster && D2COMMON_Ord10278(target) != 0)))
        return 0;
    if (params.duration <= 0) return 0;

    int32_t divisor = params.divisor;
    // Added fire or cold damage on a target in the slow-path state is divided by 10 instead of the
    // given divisor, when division applies.
    if ((state == kStateAddedFireDamage || state == kStateAddedColdDamage) &&
        D2COMMON_GetUnitState(target, kStateSlowPath) != 0)
        divisor = kTenth;
    const bool divide = divisor != 0 && DividesFor(caster, target);
    // Value 40 with divisor 3 on another player gives 13. A divisor of 0 never divides.
    if (divide) value /= divisor;

    TimedStateParams timed{};
    timed.caster = caster;
    timed.target = target;
    timed.skillId = params.skillId;
    timed.skillLevel = params.skillLevel;
    timed.duration = params.duration;
    timed.statId = params.statId;
    timed.statValue = value;
    timed.stateId = state;
    StatList* list = ApplyTimedState(timed);
    if (list == nullptr) return 0;

    for (int i = 0; i < kFurtherSkillStats; ++i) {
        const int32_t stat = params.furtherStatIds[i];
        // A further stat is skipped when it is absent, has no stat record, or is already non-zero
        // in the list, so it does not stack on a renewed state. Each one is halved and divided
        // like the main value.
        if (stat == kNoStat || !IsStat(stat) || D2COMMON_GetStatListStat(list, stat, 0) != 0) continue;
        int32_t further = HalveNegativeResistHook(params.furtherStatValues[i], stat, target);
        if (divide) further /= divisor;
        D2COMMON_Ord10245(list, stat, further, 0);
    }
    D2COMMON_RefreshUnit(target);
    D2COMMON_SetUnitState(target, state, 1);
    // The message carries the frames left until expiry, so expiry 1500 at frame 1200 sends 300.
    if (IsPlayer(target) && game != nullptr && list->expiryFrame > 0)
        SendTimer(target, state, params.skillId, params.skillLevel,
                  static_cast<uint32_t>(list->expiryFrame) - game->frame);
    return 1;
}

bool FillSkillAuraParams(Unit* caster, const SkillRecord* record, int32_t skillId, int32_t skillLevel, int32_t stateId,
                         int32_t divisor, SkillStateParams* params) {
    // A record whose first aura stat is negative gives no parameters.
    if (record == nullptr || params == nullptr || record->auraStats[0] < 0) return false;
    params->skillId = skillId;
    params->skillLevel = skillLevel;
    params->duration = D2COMMON_EvaluateSkillCalc(caster, record->auraLengthCalc, skillId, skillLevel);
    params->stateId = stateId;
    params->divisor = divisor;
    // Aura stat 0 fills the main stat and value, and stats 1..kFurtherSkillStats fill the further
    // arrays. A negative stat becomes kNoStat with value -1.
    for (int i = 0; i <= kFurtherSkillStats; ++i) {
        const int32_t stat = record->auraStats[i];
        const int32_t value =
            stat < 0 ? -1 : D2COMMON_EvaluateSkillCalc(caster, record->auraStatCalcs[i], skillId, skillLevel);
        (i == 0 ? params->statId : params->furtherStatIds[i - 1]) = stat < 0 ? kNoStat : stat;
        (i == 0 ? params->statValue : params->furtherStatValues[i - 1]) = value;
    }
    return true;
}

int32_t ApplySkillAuraToTarget(GameInstance* game, Unit* caster, Unit* target, int32_t skillId, int32_t skillLevel,
                               int32_t divisor, bool alternateState) {
    const SkillRecord* record = GetSkillRecord(skillId);
    SkillStateParams params{};
    // The answer is 1 whether or not anything was applied.
    if (record == nullptr ||
        !FillSkillAuraParams(caster, record, skillId, skillLevel,
                             alternateState ? record->auraTargetState : record->auraState, divisor, &params))
        return 1;
    SkillStateCall call{};
    call.game = game;
    call.caster = caster;
    call.field08 = kSkillStateCallCount;
    call.parameters = &params;
    ApplySkillStateToTarget(&call, target);
    return 1;
}

int32_t ApplySkillTimedEffect(GameInstance* game, int32_t skillId, int32_t skillLevel, int32_t stateId,
                              int32_t counterStatId, Unit* unit) {
    const SkillRecord* record = GetSkillRecord(skillId);
    if (record == nullptr || game == nullptr || unit == nullptr) return 0;
    // The state id must be below the state table's count, and the counter must be a known stat.
    if (stateId < 0 || stateId >= StateCount() || !IsStat(counterStatId)) return 0;
    const int32_t duration = D2COMMON_EvaluateSkillCalc(unit, record->auraLengthCalc, skillId, skillLevel);
    const uint32_t expiry = game->frame + static_cast<uint32_t>(duration);
    StatList* list = D2COMMON_GetStatListByState(unit, stateId);
    // The first call makes a timed list ending at the expiry, tied to the state, with
    // D2GAME_Off9F7A0 as its callback, and records skill and level on it. Later calls reuse that
    // list.
    if (list == nullptr) {
        list = D2COMMON_AllocStatList(game->memoryPool, kStatListTimed, expiry, unit->type, unit->unitId);
        if (list == nullptr) return 0;
        D2COMMON_SetStatListState(list, stateId);
        D2COMMON_SetStatListCallback(list, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)));
        D2COMMON_AttachStatList(unit, list, 1);
        D2COMMON_SetStatListStat(list, kStatStateSkill, skillId, 0);
        D2COMMON_SetStatListStat(list, kStatStateSkillLevel, skillLevel, 0);
    }
    D2COMMON_SetStatListExpireFrame(list, expiry);
    // Every call moves the expiry to duration frames from now and schedules a state-end event for
    // it.
    ScheduleUnitEvent(game, unit, kTimedEventStateEnd, static_cast<int32_t>(expiry), nullptr, stateId, 0);
    const int32_t step = D2COMMON_GetStatListStat(list, counterStatId, 0);
    // Counters 0, 1 and 2 advance to 1, 2 and 3 and add the further aura stats once more. At 3
    // nothing is added.
    if (step + 1 > kLargestTimedEffectStep) return 1;
    D2COMMON_SetStatListStat(list, counterStatId, step + 1, 0);
    // Only aura stats 1 onward add up here. Stat 0 is not read.
    for (int i = 1; i <= kFurtherSkillStats; ++i) {
        const int32_t stat = record->auraStats[i];
        if (stat < 0 || !IsStat(stat)) continue;
        D2COMMON_AddStatListStat(list, stat,
                                 D2COMMON_EvaluateSkillCalc(unit, record->auraStatCalcs[i], skillId, skillLevel), 0);
    }
    D2COMMON_SetUnitState(unit, stateId, 1);
    D2COMMON_Ord11039(unit, stateId, 1);
    return 1;
}

void ApplySkillEffectToTarget(const SkillRecord* record, GameInstance* game, Unit* summon, Unit* owner, int32_t skillId,
                              int32_t skillLevel) {
    if (record == nullptr || game == nullptr || summon == nullptr || owner == nullptr) return;
    // Life and max life both take the summon's base life, scaled by level with parameter 0 as the
    // percent.
    const int32_t life = SaturatedLife(D2COMMON_Ord10913(summon), skillLevel, record->parameters[0]);
    D2COMMON_SetUnitStat(summon, kStatLife, life, 0);
    D2COMMON_SetUnitStat(summon, kStatMaxLife, life, 0);

    StatList* list = D2COMMON_AllocStatList(game->memoryPool, 0, 0, summon->type, summon->unitId);
    if (list == nullptr) return;
    D2COMMON_AttachStatList(summon, list, 1);
    // Stat 0 or an unknown stat is skipped. Values are evaluated for the summon at the skill's
    // level.
    auto put = [&](int32_t stat, int32_t calc) {
        if (stat == 0 || !IsStat(stat)) return;
        D2COMMON_SetStatListStat(list, stat, D2COMMON_EvaluateSkillCalc(summon, calc, skillId, skillLevel), 0);
    };
    for (int i = 0; i <= kFurtherSkillStats; ++i) put(record->auraStats[i], record->auraStatCalcs[i]);
    for (int i = 0; i < kFurtherSkillStats; ++i) put(record->passiveStats[i], record->passiveStatCalcs[i]);

    for (int i = 0; i < kFurtherSkillStats; ++i) {
        const int32_t granted = record->summonSkills[i];
        const SkillRecord* grantedRecord = granted >= 0 ? GetSkillRecord(granted) : nullptr;
        const int32_t calc = record->summonSkillCalcs[i];
        // A granted skill needs a record and a positive calc. Its level comes from the owner's
        // calc.
        if (grantedRecord == nullptr || calc <= 0) continue;
        const int32_t level = D2COMMON_EvaluateSkillCalc(owner, calc, skillId, skillLevel);
        D2COMMON_AssignSkill(summon, granted, level, 0, nullptr, 0);
        D2COMMON_Ord10418(summon);
        if (summon->type == kUnitPlayer) D2GAME_Off96FA0(game, summon);
        // Granted skills with flag 0x20 are prepared for use at once.
        if ((grantedRecord->flags & kSkillStartsAtOnce) != 0) PrepareUnitSkillUse(summon, 0, granted, -1);
    }
    // One monster class gets no pet-list update. Other summons with a player master record the
    // skill.
    if (summon->classId == kMonsterClassWithoutPetEntry) return;
    Unit* master = GetOwnerUnit(summon, false);
    if (IsPlayer(master)) UpdateSummonListEntry(master, summon, skillId, skillLevel);
}

int32_t GetHighestStateProgress(Unit* unit) {
    const DataTables* tables = GameDataTables();
    if (unit == nullptr || tables == nullptr) return 0;
    int32_t highest = 0;
    // Each active charge state is read through the skill stored on its list. States with no list,
    // no skill record or no first aura stat add nothing.
    for (int32_t i = 0; i < tables->chargeStateCount; ++i) {
        const int16_t* state = ChargeStateAt(tables, i);
        if (state == nullptr || D2COMMON_GetUnitState(unit, *state) == 0) continue;
        StatList* list = D2COMMON_GetStatListByState(unit, *state);
        if (list == nullptr) continue;
        const SkillRecord* record = GetSkillRecord(D2COMMON_GetStatListStat(list, kStatStateSkill, 0));
        if (record == nullptr || record->auraStats[0] < 0) continue;
        highest = std::max(highest, D2COMMON_GetStatListStat(list, record->auraStats[0], 0));
    }
    // Clamped to 0..3, so a value of 5 reads as 3.
    return std::clamp(highest, 0, kMaxProgress);
}

}   // namespace mrvn

// C-linked stdcall entry for the host. It forwards unchanged to the namespace version.
extern "C" int32_t MRVN_STDCALL HalveNegativeResistHook(int32_t value, int32_t statId, mrvn::Unit* target) {
    return mrvn::HalveNegativeResistHook(value, statId, target);
}
