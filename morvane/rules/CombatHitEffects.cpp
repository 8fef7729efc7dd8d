// Stun, poison and the short stun of players, the state a skill hit grants,
// the skill target's two stored values and the skills that charge states grant.
#include "morvane/rules/CombatHitEffects.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

// The owner type and id handed to the host's list allocation when AddStateList is given no owner
// unit.
constexpr int32_t kNoOwnerType = 6;
constexpr int32_t kNoOwnerId = -1;
// A unique monster escapes a stun when a draw of the attacker's seed, taken modulo 100, falls
// below this: 90 draws in 100.
constexpr int32_t kUniqueResistRolls = 90;
// The grant list expires this many frames after the frame it is made in.
constexpr int32_t kSkillHitGrantFrames = 3;
// Each unit of span between the skill's start and range is worth this much in the granted stat: a
// span of 5 gives 100.
constexpr int32_t kSkillHitGrantFactor = 20;
// Each shortening takes this many frames off a player's stun; a stun with fewer than 3 frames left
// is freed instead.
constexpr int32_t kShortenFrames = 2;

// INT32_MIN has no positive int32, so it answers INT32_MAX rather than overflowing; 40 gives -40.
int32_t Negated(int32_t value) { return value == INT32_MIN ? INT32_MAX : -value; }

// The end frame for lists and events: frame 1000 and 25 frames give 1025, cast back to int32.
int32_t FrameAfter(const GameInstance* game, int32_t frames) {
    return static_cast<int32_t>(game->frame + static_cast<uint32_t>(frames));
}

// The host address bound for this entry, set as the end callback of every state list made here.
void* StateEndCallback() { return reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)); }

// A unit counts as player-side when GetOwnerUnit resolves it to a player; no owner counts as not.
bool IsPlayerSide(Unit* unit) {
    Unit* owner = GetOwnerUnit(unit, true);
    return owner != nullptr && owner->type == kUnitPlayer;
}

// -1 when the unit has no active skill or that skill has no record.
int32_t ActiveSkillId(Unit* unit) {
    UnitSkill* skill = D2COMMON_GetUnitActiveSkill(unit);
    return skill != nullptr && skill->record != nullptr ? skill->record->id : -1;
}

// The stun's length for this pair, or 0 when the defender is not stunned.
int32_t StunFrames(Unit* attacker, Unit* defender, int32_t frames) {
    // The cap comes first; the stun skill then replaces the length, while any other attack with a
    // length under 1 stuns not at all.
    frames = std::min(frames, kStunFramesLimit);
    const int32_t skill = ActiveSkillId(attacker);
    // The stun skill's length is fixed: its town-area value for a player or monster in a level
    // with a town area, its other value otherwise.
    if (skill == kStunSkill)
        frames =
            (defender->type == kUnitPlayer || defender->type == kUnitMonster) && IsUnitInLevelWithTownArea(defender)
                ? kStunSkillFramesInTownArea
                : kStunSkillFrames;
    else if (frames < 1)
        return 0;
    // The unique roll comes before the stunnable check, so a hit on a unique monster draws from
    // the attacker's seed even when that monster's class cannot be stunned.
    if (const MonsterData* monster = MonsterDataOf(defender)) {
        if ((monster->flags & kMonsterFlagUnique) != 0 &&
            NextUnitRandom(attacker) % 100 < static_cast<uint32_t>(kUniqueResistRolls))
            return 0;
        if (monster->classRecord != nullptr && monster->classRecord->stunnable == 0) return 0;
    }
    if (D2COMMON_Ord10064(defender) != 0) return 0;
    if (D2COMMON_Ord11104(defender) != 0) frames = std::min(frames, kStunFramesCapOrd11104);
    // Between two players a protected area cancels the stun, and smite is held to its own cap.
    if (attacker->type == kUnitPlayer && defender->type == kUnitPlayer) {
        if (IsEitherUnitInProtectedArea(attacker, defender, defender->game)) return 0;
        if (skill == kSmiteSkill) frames = std::min(frames, kSmiteSkillFramesCap);
    }
    return frames;
}

// The state's level for the skill on the unit: the list's own, the unit's
// own level in it, whichever is higher.
int32_t GrantedSkillLevel(Unit* unit, StatList* list, int32_t skill) {
    // The list's level, raised to the unit's own level in the skill if it has it: list 3 and own 5
    // give 5.
    int32_t level = D2COMMON_GetStatListStat(list, kStatStateSkillLevel, 0);
    if (UnitSkill* own = D2COMMON_GetUnitSkill(unit, skill, -1))
        level = std::max(level, D2COMMON_GetSkillLevel(unit, own, 1));
    return level;
}

// The skill's do functions for charges 1..n, each after the list's charge
// stat is set to its charge; then the host's follow-up with one draw of the
// unit's seed that leaves the seed as it was.
void RunGrantedSkill(GameInstance* game, Unit* unit, Unit* source, StatList* list) {
    // A missing skill record, a level of 0 or less, or a charge stat of -1 or not in the stat
    // table ends the run before any do function or the finisher.
    const int32_t skill = D2COMMON_GetStatListStat(list, kStatStateSkill, 0);
    const SkillRecord* record = GetSkillRecord(skill);
    if (record == nullptr) return;
    const int32_t level = GrantedSkillLevel(unit, list, skill);
    if (level <= 0) return;
    const int32_t chargeStat = record->auraStats[0];
    if (chargeStat == -1 || GetItemStatCostRecord(chargeStat) == nullptr) return;
    // A list with 0 charges still runs charge 1, and one with 5 runs only 3, so progressFunctions
    // is read at 0..2.
    const int32_t charges = std::clamp(D2COMMON_GetStatListStat(list, chargeStat, 0), 1, 3);
    SkillDoFunction* const* table = &MRVN_HOST_VARIABLE(D2GAME_SkillDoFunctionTable);
    for (int32_t j = 1; j <= charges; ++j) {
        const int32_t index = record->progressFunctions[j - 1];
        // A bad index or empty slot skips that charge without setting the charge stat; the later
        // charges still run.
        if (index < 0 || index >= kSkillDoFunctions || table[index] == nullptr) continue;
        D2COMMON_SetStatListStat(list, chargeStat, j, 0);
        table[index](game, unit, skill, level);
    }
    // The finisher is told the clamped charge count even when some charges were skipped.
    StartChargeFinisher(source, unit, skill, level, charges);
}

}   // namespace

// The order is allocate with the end frame and owner, give the list its state and callback, attach
// it, set the unit's state, then schedule the state-end event; a failed allocation leaves the unit
// untouched and answers null.
StatList* AddStateList(GameInstance* game, Unit* unit, Unit* owner, uint32_t flags, int32_t state, int32_t endFrame,
                       void* endCallback) {
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, flags, static_cast<uint32_t>(endFrame),
                                            owner != nullptr ? owner->type : kNoOwnerType,
                                            owner != nullptr ? owner->unitId : kNoOwnerId);
    if (list == nullptr) return nullptr;
    D2COMMON_SetStatListState(list, state);
    D2COMMON_SetStatListCallback(list, endCallback);
    D2COMMON_AttachStatList(unit, list, 1);
    D2COMMON_SetUnitState(unit, state, 1);
    ScheduleUnitEvent(game, unit, kTimedEventStateEnd, endFrame, nullptr, state, 0);
    return list;
}

// The list's end goes to the host's Ord10161 and a further state-end event is scheduled for the
// list's state at that frame; no earlier event is removed here.
void RenewStateEnd(GameInstance* game, Unit* unit, StatList* list, int32_t endFrame) {
    D2COMMON_Ord10161(list, static_cast<uint32_t>(endFrame));
    ScheduleUnitEvent(game, unit, kTimedEventStateEnd, endFrame, nullptr, list->stateId, 0);
}

bool ApplyStunState(Unit* attacker, Unit* defender, int32_t frames) {
    if (attacker == nullptr || defender == nullptr || defender->game == nullptr) return false;
    GameInstance* game = defender->game;
    frames = StunFrames(attacker, defender, frames);
    if (frames <= 0) return false;
    const int32_t end = FrameAfter(game, frames);
    // A running stun takes the new end whether it is before or after its current one, and the call
    // still answers true when a player-side attacker leaves a player's stun as it is.
    if (StatList* running = D2COMMON_GetStatListByState(defender, kStateStunned)) {
        // A player's stun is not renewed by a player's side.
        if (!(IsPlayerSide(attacker) && defender->type == kUnitPlayer)) RenewStateEnd(game, defender, running, end);
        return true;
    }
    // The new stun list records the attacker as its owner.
    return AddStateList(game, defender, attacker, kStatListTimed, kStateStunned, end, StateEndCallback()) != nullptr;
}

// Only a player stunned and hit by a player-side unit is shortened: expiry 1010 at frame 1008
// leaves 2 frames and the list is freed, while expiry 1020 is moved to 1018.
void ShortenStun(Unit* attacker, GameInstance* game, Unit* defender) {
    if (game != nullptr && defender != nullptr && defender->type == kUnitPlayer && IsPlayerSide(attacker)) {
        if (StatList* stun = D2COMMON_GetStatListByState(defender, kStateStunned)) {
            const int64_t left = static_cast<int64_t>(stun->expiryFrame) - static_cast<int64_t>(game->frame);
            if (left < kShortenFrames + 1) {
                D2COMMON_FreeStatList(stun);
            } else {
                RenewStateEnd(game, defender, stun, stun->expiryFrame - kShortenFrames);
            }
        }
    }
}

int32_t ShortenStunOnHit(Unit* attacker, GameInstance* game, Unit* defender, const uint32_t (&values)[5]) {
    // The host's routine still runs when the shortening fails.
    edge::GuardedStep("ShortenStunOnHit: the shortened stun", [&] { ShortenStun(attacker, game, defender); });
    // The five values go to the host routine in the order they came, and its answer is returned.
    return D2GAME_Off78550(game, defender, values[0], values[1], values[2], values[3], values[4]);
}

bool MRVN_STDCALL ApplyPoisonState(Unit* attacker, Unit* defender, int32_t amount, int32_t frames) {
    // Null units, a game-less defender, or an amount and length both 0 or less do nothing and
    // answer false.
    if (attacker == nullptr || defender == nullptr || defender->game == nullptr || (amount <= 0 && frames <= 0))
        return false;
    GameInstance* game = defender->game;
    // For a monster every item-recharge event in its chain is removed and one is scheduled for the
    // next frame.
    if (defender->type == kUnitMonster) {
        for (TimedEvent* event = defender->timedEvents; event != nullptr;) {
            TimedEvent* next = event->next;   // read before the host unlinks it
            if (event->kind == kTimedEventItemRecharge) MrvnOut_D2GAME_RemoveTimedEvent(event, game);
            event = next;
        }
        ScheduleUnitEvent(game, defender, kTimedEventItemRecharge, FrameAfter(game, 1), nullptr, 0, 0);
    }
    const int32_t end = FrameAfter(game, frames);
    // Each player-side attacker keeps its own poison list on the defender; any other attacker
    // takes the defender's list for the state.
    StatList* poison = IsPlayerSide(attacker) ? FindStatListNodeFor(defender, kStatePoisoned, attacker)
                                              : D2COMMON_GetStatListByState(defender, kStatePoisoned);
    if (poison == nullptr) {
        poison = AddStateList(game, defender, attacker, kStatListTimed, kStatePoisoned, end, StateEndCallback());
        if (poison == nullptr) return false;
        D2COMMON_SetStatListStat(poison, kStatLifePerFrame, Negated(amount), 0);
        return true;
    }
    // A weaker poison leaves the running one as it is.
    if (amount < Negated(D2COMMON_GetStatListStat(poison, kStatLifePerFrame, 0))) return false;
    // An equal or stronger poison renews the end and replaces the rate: with a running -30, an
    // amount of 30 renews it and 29 is refused.
    RenewStateEnd(game, defender, poison, end);
    D2COMMON_SetStatListStat(poison, kStatLifePerFrame, Negated(amount), 0);
    return true;
}

void GrantSkillHitGrantState(GameInstance* game, Unit* unit) {
    // A running grant is left alone, so hits within its 3 frames neither stack nor extend it.
    if (game == nullptr || unit == nullptr || D2COMMON_GetStatListByState(unit, kStateSkillHitGrant) != nullptr) return;
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag4, game->frame + kSkillHitGrantFrames,
                                            unit->type, unit->unitId);
    if (list == nullptr) return;
    D2COMMON_SetStatListState(list, kStateSkillHitGrant);
    // Without an active skill there is nothing to measure: 0.
    int64_t span = 0;
    if (UnitSkill* skill = D2COMMON_GetUnitActiveSkill(unit)) {
        const int32_t start = D2COMMON_GetSkillTargetX(skill);
        int32_t range = D2COMMON_Ord10631(skill);
        // A range below the start is raised to the start through Ord11031, so the span is never
        // negative: start 4 and range 9 give 5.
        if (range < start) {
            D2COMMON_Ord11031(skill, start);
            range = start;
        }
        span = static_cast<int64_t>(range) - start;
    }
    // The product is capped at INT32_MAX before it is stored.
    D2COMMON_SetStatListStat(list, kStatBonusPerMissingLife,
                             static_cast<int32_t>(std::min<int64_t>(span * kSkillHitGrantFactor, INT32_MAX)), 0);
    // Unlike AddStateList, no state-end event is scheduled for this list; the callback is set
    // after the list is attached.
    D2COMMON_AttachStatList(unit, list, 1);
    D2COMMON_SetStatListCallback(list, StateEndCallback());
    D2COMMON_SetUnitState(unit, kStateSkillHitGrant, 1);
    D2COMMON_RefreshUnit(unit);
}

void StartChargeFinisher(Unit* target, Unit* unit, int32_t skill, int32_t level, int32_t step) {
    // Both seed words are saved and put back, so the draw handed to the host leaves the unit's
    // sequence where it was.
    const uint32_t seedLow = unit->seedLow, seedHigh = unit->seedHigh;
    const uint32_t value = D2GAME_SeedRandomNext(&unit->seedLow);
    unit->seedLow = seedLow;
    unit->seedHigh = seedHigh;
    MrvnOut_D2GAME_Off7A190(target, unit, static_cast<uint32_t>(skill), static_cast<uint32_t>(level), value, 0,
                            static_cast<uint32_t>(step));
}

// The two unnamed values are ignored; with release, each charge state's list is detached and freed
// after its skills run, and only then is Ord10993's answer returned.
int32_t RefreshStateGrantedSkills(GameInstance* game, Unit* unit, Unit* source, int32_t, int32_t, bool release) {
    if (game == nullptr || unit == nullptr) return 0;
    const DataTables* tables = GameDataTables();
    const int32_t count = tables != nullptr ? tables->chargeStateCount : 0;
    // A state the unit lacks, or one without a list, is passed over.
    for (int32_t i = 0; i < count; ++i) {
        const int16_t* state = ChargeStateAt(tables, i);
        if (state == nullptr || D2COMMON_GetUnitState(unit, *state) == 0) continue;
        StatList* list = D2COMMON_GetStatListByState(unit, *state);
        if (list == nullptr) continue;
        RunGrantedSkill(game, unit, source, list);
        if (release) {
            D2COMMON_DetachStatList(list);
            D2COMMON_FreeStatList(list);
        }
    }
    return release ? D2COMMON_Ord10993(unit) : 0;
}

}   // namespace mrvn

using namespace mrvn;

// The result becomes 1 or 0 for the host.
extern "C" uint32_t MRVN_STDCALL ApplyStunState(mrvn::Unit* attacker, mrvn::Unit* defender, int32_t frames) {
    return mrvn::ApplyStunState(attacker, defender, frames) ? 1 : 0;
}

extern "C" uint32_t MRVN_STDCALL ShortenStunOnHit(mrvn::Unit* attacker, mrvn::GameInstance* game, mrvn::Unit* defender,
                                                  uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5) {
    // The five values are kept in their order for the host routine.
    const uint32_t values[5] = {v1, v2, v3, v4, v5};
    return static_cast<uint32_t>(mrvn::ShortenStunOnHit(attacker, game, defender, values));
}

int32_t MRVN_FASTCALL mrvn::GrantSkillHitGrantStateOnSkillHit(GameInstance* game, Unit* unit, Unit* target) {
    // The host's skill hit runs whatever the grant does.
    edge::GuardedStep("GrantSkillHitGrantStateOnSkillHit: the grant", [&] { GrantSkillHitGrantState(game, unit); });
    return D2GAME_ApplySkillHit(game, unit, target);
}
// Checks that the edge's type converts to the host routine's pointer type, so the edge can take
// that routine's place.
static_assert(
    std::is_convertible_v<decltype(&MrvnEdge_GrantSkillHitGrantStateOnSkillHit), host_types::D2GAME_ApplySkillHit*>);

// The value goes through both setters, the second being the one GrantSkillHitGrantState calls to
// raise a range to the start.
void MRVN_STDCALL mrvn::SetSkillTargetBothHook(UnitSkill* skill, int32_t value) {
    D2COMMON_SetSkillTargetX(skill, value);
    D2COMMON_Ord11031(skill, value);
}
// Checks that the edge can take the place of the host's SetSkillTargetX.
static_assert(std::is_convertible_v<decltype(&MrvnEdge_SetSkillTargetBothHook), host_types::D2COMMON_SetSkillTargetX*>);
