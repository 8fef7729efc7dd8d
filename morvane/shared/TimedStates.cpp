/*
 * Puts a timed state on a unit as a stat list of its own. ApplyTimedState refuses the state for a
 * missing target, record or game, for monsters whose class data keeps them free of it, and for
 * draining life put by a player on a player. Curses, and kStateResistedLikeACurse, are then
 * shortened by the target's resistances. Curses are counted against a limit; at the limit, the
 * last finite-expiry curse list found makes room. State 196 instead takes one curse off and
 * strikes around the target. A list of the same state and skill at the same level is refreshed in
 * place, a lower-level one is replaced, and a higher-level one refuses the cast; otherwise NewList
 * builds, attaches and schedules a new list.
 */
#include "morvane/shared/TimedStates.h"

#include <algorithm>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {

namespace {

// These caps apply to players only: 75 for curse length, 75 for the value of
// kStateResistedLikeACurse and 50 for the value of other curses. Monsters are held only at
// kFullResistance.
constexpr int32_t kPlayerDurationResistCap = 75;
constexpr int32_t kPlayerValueResistCap89 = 75;
constexpr int32_t kPlayerValueResistCapCurse = 50;
constexpr int32_t kFullResistance = 100;

// In CountCurses, a list whose expiry frame is at or above this never ends, so it is never chosen
// as the replaceable curse.
constexpr uint32_t kNotExpiring = 0x7FFFFFFF;
// These stand in as the list's owner when there is no caster.
constexpr int32_t kNoOwnerType = 6;
constexpr int32_t kNoOwnerId = -1;

// The sweep filter and damage flags of the state-196 strike in ConsumeCurses.
constexpr uint32_t kStrikeSweepFlags = 0x8583;
constexpr uint32_t kStrikeFlags = 1;
constexpr uint32_t kStrikeHitFlags = 5;

// The classes of header sets 17 and 18 refuse the state.
bool IsClassRefusingStateRefusedBySomeClasses(int32_t classId) {
    return IsInHeaderSet(17, classId) || IsInHeaderSet(18, classId);
}

// A missing caster reads 0, so it adds nothing to the curse limit.
int32_t StatOf(Unit* unit, int32_t stat) { return unit != nullptr ? D2COMMON_GetUnitStat(unit, stat, 0) : 0; }

// What keeps a monster free of the state.
bool MonsterRefuses(Unit* monster, int32_t state) {
    const MonsterClassRecord* record = MonsterClassRecordAt(GameDataTables(), monster->classId);
    // A class without a record refuses every state.
    if (record == nullptr) return true;
    // Bit 0 must be set both in the first byte of this host cell and in the record's flags0D for
    // the class to refuse.
    const uint8_t mask = CellTarget<uint8_t>(D2GAME_OffF8BE0)[0];
    if ((record->flags0D & mask & 1) != 0) return true;
    const auto* rules = reinterpret_cast<const MonsterClassRules*>(
        static_cast<uintptr_t>(MrvnOut_D2GAME_Off1320(static_cast<uint32_t>(monster->classId))));
    if (rules == nullptr || (rules->flags04 & kMonsterClassRefusesTimedStates) != 0) return true;
    if (state == kStateDrainingLife && D2COMMON_Ord10278(monster) != 0) return true;
    return state == kStateRefusedBySomeClasses && IsClassRefusingStateRefusedBySomeClasses(monster->classId);
}

// Resistance above full would turn the shortening into a sign flip (a
// negative duration, a curse that helps): it counts as full.
int32_t Resistance(Unit* target, int32_t stat, int32_t playerCap) {
    // Example: a player with 90 gets 75 (or 50 for a curse's value); a monster with 120 gets 100.
    int32_t r = D2COMMON_GetUnitStat(target, stat, 0);
    if (target->type == kUnitPlayer) r = std::min(r, playerCap);
    return std::min(r, kFullResistance);
}

// False when the resistances leave nothing of the state.
bool ShortenByResistances(Unit* target, int32_t state, int32_t& duration, int32_t& value) {
    // The duration is scaled with 100 - r against 100, so full resistance scales it to 0 and the
    // state is refused. The value is handled the same way with its own cap.
    const int32_t r = Resistance(target, kStatCurseLengthResistance, kPlayerDurationResistCap);
    // A duration of 0 never ends: there is nothing to shorten.
    if (r != 0 && duration != 0) {
        duration = ScalePercent(duration, 100, kFullResistance - r);
        if (duration == 0) return false;
    }
    const int32_t q =
        Resistance(target, kStatCurseValueResistance,
                   state == kStateResistedLikeACurse ? kPlayerValueResistCap89 : kPlayerValueResistCapCurse);
    if (q != 0 && value != 0) {
        value = ScalePercent(value, 100, kFullResistance - q);
        if (value == 0) return false;
    }
    return true;
}

// Each curse walk starts at this list and follows next until null.
StatList* FirstAttached(Unit* unit) { return unit->statList != nullptr ? unit->statList->attachedChainA : nullptr; }

// Holds what one walk over the target's lists finds. replaceable is the last curse list met that
// has a finite expiry.
struct CurseCount {
    int32_t count = 0;   // curse lists on the target (n)
    int32_t limit = 0;   // L, raised by the lists' stat 190
    StatList* replaceable = nullptr;
};

// Example: with an initial limit of 2 and lists holding 0, 3 and 1 of kStatCurseCount, count is 3
// and limit is 3. The 0 is skipped, 3 raises the limit, and 1 is below it.
CurseCount CountCurses(Unit* target, int32_t initialLimit) {
    CurseCount curses;
    curses.limit = initialLimit;
    for (StatList* list = FirstAttached(target); list != nullptr; list = list->next) {
        if ((list->flags & kStatListCurse) == 0) continue;
        ++curses.count;
        const int32_t held = D2COMMON_GetStatListStat(list, kStatCurseCount, 0);
        if (held != 0) {
            if (held < curses.limit)
                D2COMMON_AddStatListStat(list, kStatCurseCount, 0, 0);
            else
                curses.limit = std::max(curses.limit, held);
        }
        if (static_cast<uint32_t>(list->expiryFrame) < kNotExpiring) curses.replaceable = list;
    }
    return curses;
}

// The product is clamped to the int32 range before converting, because converting an out-of-range
// double is undefined. Within range the fraction is cut toward zero: 100 × 3.2 gives 320.
int32_t TruncatedProduct(int32_t amount, double factor) {
    const double product = static_cast<double>(amount) * factor;
    if (product >= 2147483647.0) return 0x7FFFFFFF;
    if (product <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(product);
}

// State 196: one curse is taken off, and the target's surroundings are struck
// harder the more curses it carried. False when there was none.
bool ConsumeCurses(GameInstance* game, const TimedStateParams& params, const CurseCount& curses) {
    Unit* target = params.target;
    // Frees the first curse list that is not the replaceable one. The count was taken before this
    // walk, so it still includes the freed list.
    for (StatList* list = FirstAttached(target); list != nullptr; list = list->next)
        if ((list->flags & kStatListCurse) != 0 && list != curses.replaceable) {
            D2COMMON_FreeStatList(list);
            break;
        }
    // With no curse counted, the loop freed nothing and the state is refused.
    if (curses.count <= 0) return false;
    const SkillRecord* skill = GetSkillRecord(params.skillId);
    // The radius is the skill's first calc plus one per curse beyond the first: 3 curses and a
    // calc of 4 give 6.
    const int32_t radius =
        curses.count - 1 +
        D2COMMON_EvaluateSkillCalc(params.caster, skill->calcs[0], params.skillId, params.skillLevel);
    DamageRecord damage{};
    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(params.skillId), params.caster, &damage,
                                  static_cast<uint32_t>(params.skillLevel));
    damage.flags = kStrikeFlags;
    damage.hitFlags = kStrikeHitFlags;
    // Physical damage grows by 1.1 per extra curse: 3 curses multiply it by 3.2.
    damage.physical = TruncatedProduct(damage.physical, (curses.count - 1) * 1.1 + 1);
    int32_t x = 0, y = 0;
    GetUnitPosition(target, &x, &y);
    // Hands the same damage record, through the host routine bound at D2GAME_OffA1210, to the
    // units the sweep finds within the radius around the target.
    MrvnOut_D2GAME_ForEachUnitInRadius(
        game, params.caster, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(radius),
        kStrikeSweepFlags, FromHostWord<void>(static_cast<uint32_t>(BoundAddress(acc::D2GAME_OffA1210))), &damage, 0);
    return true;
}

// Puts the state's end on the wheel and, for a player, its timer on screen.
void ScheduleEnd(GameInstance* game, Unit* target, const TimedStateParams& params, uint32_t expiry, int32_t duration) {
    // ScheduleUnitEvent replaces the target's earlier end event for this state, so a refresh moves
    // the end instead of adding a second one.
    ScheduleUnitEvent(game, target, kTimedEventStateEnd, static_cast<int32_t>(expiry), nullptr, params.stateId, 0);
    if (const PlayerData* player = PlayerDataOf(target); player != nullptr && player->client != nullptr)
        SendBuffTimerMsg(player->client, params.stateId, params.skillId, params.skillLevel, 0, 0, kTimedStateTimerType,
                         static_cast<uint32_t>(duration));
}

// Sets the state on the unit before the list exists. A duration of 0 leaves expiry at 0, without
// the timed flag or an end event; otherwise the end falls at frame + duration.
StatList* NewList(GameInstance* game, const TimedStateParams& params, const StateRecord* state, bool curse,
                  int32_t duration, int32_t value, int32_t initialLimit) {
    Unit* target = params.target;
    D2COMMON_RefreshUnit(target);
    D2COMMON_SetUnitState(target, params.stateId, 1);
    uint32_t flags = curse ? kStatListCurse : 0;
    uint32_t expiry = 0;
    if (duration != 0) {
        flags |= kStatListTimed;
        expiry = game->frame + static_cast<uint32_t>(duration);
        ScheduleUnitEvent(game, target, kTimedEventStateEnd, static_cast<int32_t>(expiry), nullptr, params.stateId, 0);
    }
    if (D2COMMON_Ord10226(params.stateId) != 0) flags |= kStatListOwnerEarns;
    if ((state->flags & kStateFlagListFlag8) != 0) flags |= kStatListFlag8;
    Unit* caster = params.caster;
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, flags, expiry, caster ? caster->type : kNoOwnerType,
                                            caster ? caster->unitId : kNoOwnerId);
    if (list == nullptr) return nullptr;
    D2COMMON_SetStatListState(list, params.stateId);
    D2COMMON_Ord10725(list, params.skillId);
    D2COMMON_Ord11081(list, params.skillLevel);
    if (params.statId != kNoStat) D2COMMON_SetStatListStat(list, params.statId, value, 0);
    // The initial limit is written into the new list only when the target's total is below it.
    // Because of this, a later CountCurses reads the caster's raised limit from this list.
    if (D2COMMON_GetUnitStat(target, kStatCurseCount, 0) < initialLimit)
        D2COMMON_SetStatListStat(list, kStatCurseCount, initialLimit, 0);
    D2COMMON_AttachStatList(target, list, 1);
    // Without a callback of its own, the list ends through the host routine bound at
    // D2GAME_Off9F7A0.
    void* callback = params.endCallback != nullptr ? params.endCallback
                                                   : reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0));
    D2COMMON_SetStatListCallback(list, callback);
    return list;
}

}   // namespace

// Duration, first stat value and target state are each evaluated from the record's calcs at this
// level. The null end callback lets NewList pick the host's routine.
StatList* ApplySkillRecordState(Unit* caster, Unit* target, int32_t skill, int32_t level, const SkillRecord* record) {
    TimedStateParams params{};
    params.caster = caster;
    params.target = target;
    params.skillId = skill;
    params.skillLevel = level;
    params.duration = D2COMMON_EvaluateSkillCalc(caster, record->auraLengthCalc, skill, level);
    params.statId = record->auraStats[0];
    params.statValue = D2COMMON_EvaluateSkillCalc(caster, record->auraStatCalcs[0], skill, level);
    params.stateId = record->auraTargetState;
    params.endCallback = nullptr;
    return ApplyTimedState(params);
}

StatList* ApplyTimedState(const TimedStateParams& params) {
    Unit* target = params.target;
    Unit* caster = params.caster;
    const int32_t stateId = params.stateId;
    if (target == nullptr) return nullptr;
    const StateRecord* state = StateRecordAt(GameDataTables(), stateId);
    GameInstance* game = target->game;
    if (state == nullptr || game == nullptr) return nullptr;
    if (target->type == kUnitMonster && MonsterRefuses(target, stateId)) return nullptr;
    // A player's draining life is never put on another player.
    if (stateId == kStateDrainingLife && target->type == kUnitPlayer && caster != nullptr &&
        caster->type == kUnitPlayer)
        return nullptr;

    const bool curse = D2COMMON_Ord10033(stateId) != 0;
    int32_t duration = params.duration;
    int32_t value = params.statValue;
    // State 196 skips the resistances. A result scaled to 0 refuses the state before any list is
    // touched.
    if ((stateId == kStateResistedLikeACurse || (curse && stateId != kStateConsumesCurses)) &&
        !ShortenByResistances(target, stateId, duration, value))
        return nullptr;

    // Example: a caster with a limit bonus of 2 gives a limit of 3. A fourth different curse then
    // takes the replaceable one's place.
    const int32_t initialLimit = 1 + StatOf(caster, kStatCurseLimitBonus);
    StatList* found = nullptr;
    if (curse) {
        // The strike needs its caster and skill: without them state 196 is refused untouched.
        if (stateId == kStateConsumesCurses && (caster == nullptr || GetSkillRecord(params.skillId) == nullptr))
            return nullptr;
        const CurseCount curses = CountCurses(target, initialLimit);
        if (stateId == kStateConsumesCurses) {
            if (!ConsumeCurses(game, params, curses)) return nullptr;
        } else {
            found = D2COMMON_GetStatListByState(target, stateId);
            // A curse the target already has is replaced or refreshed as itself. Only a new curse
            // at a full limit takes the replaceable list.
            if (found == nullptr && curses.count >= curses.limit) found = curses.replaceable;
        }
    } else {
        found = D2COMMON_GetStatListByState(target, stateId);
    }

    if (found != nullptr) {
        // The same state and skill at the same level is refreshed in place. A duration of 0
        // returns the list unchanged.
        if (found->stateId == stateId && found->skillId == params.skillId) {
            if (found->skillLevel == params.skillLevel) {
                if (duration != 0) {
                    const uint32_t expiry = game->frame + static_cast<uint32_t>(duration);
                    // The list's expiry is moved to the new end before the end event is scheduled
                    // for that same frame.
                    D2COMMON_Ord10161(found, expiry);
                    ScheduleEnd(game, target, params, expiry, duration);
                }
                return found;
            }
            // A weaker cast of the same skill never replaces a stronger one.
            if (found->skillLevel > params.skillLevel) return nullptr;
        }
        // A different state or skill, or a lower level, frees the old list before the new one is
        // built.
        D2COMMON_FreeStatList(found);
    }
    return NewList(game, params, state, curse, duration, value, initialLimit);
}

}   // namespace mrvn

// The record is dereferenced only after the null check. Refusals come back as null, which is 0 to
// the host.
extern "C" mrvn::StatList* MRVN_STDCALL ApplyTimedState(const mrvn::TimedStateParams* params) {
    if (params == nullptr) return nullptr;
    return mrvn::ApplyTimedState(*params);
}
