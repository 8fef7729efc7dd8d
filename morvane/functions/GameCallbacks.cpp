/*
 * Routines the host calls back later, plus the scheduler of the hit follow-up.
 * ScheduleDelayedHitFollowUp packs the hit kind, how the aimed unit is named and that unit's type
 * into value 1, and its id into value 2. DelayedHitFollowUp unpacks them and finds the unit again
 * by key, so a unit freed in between is never read. The expiry callbacks likewise find their
 * monster or owner by key. The area callbacks read their parameters from the sweep record. The
 * missile callback works only on the missile's own path and seed.
 */
#include "morvane/functions/GameCallbacks.h"

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {

namespace {

// AreaRestoreCallback multiplies the amount by this before adding it, so an amount of 10 adds 2560
// to the stat.
constexpr int64_t kFractionUnit = 256;

constexpr int32_t kWanderSpeedCap = 77;
constexpr uint32_t kWanderStayPercent = 20;
constexpr int32_t kWanderPathType = 10;

// Units whose first field is one of these types are not a party a follow-up
// can be aimed at (missiles and the kinds beyond units); the hit unit stands in.
bool FollowUpTakesUnitInstead(const Unit* other) {
    // kUnitMissile and types 6, 7 and 8 answer true. Every other type is keyed and looked up again
    // when the event runs.
    switch (other->type) {
        case kUnitMissile:
        case 6:
        case 7:
        case 8: return true;
        default: return false;
    }
}

// How a follow-up's value 1 names the unit it is aimed at (bits 8-15).
constexpr int32_t kAimedNone = 0;
// kAimedEventUnit means the event's own unit is the party. kAimedKeyed means the party is found
// again from the type and id.
constexpr int32_t kAimedEventUnit = 1;
constexpr int32_t kAimedKeyed = 2;
constexpr int32_t kByteMask = 0xFF;

}   // namespace

TimedEvent* ScheduleDelayedHitFollowUp(GameInstance* game, Unit* unit, int32_t frame, int32_t hitKind, Unit* aimed) {
    int32_t how = kAimedNone;
    UnitKey key;
    // An aimed unit equal to the event unit, or one of those types, needs no key, and value 2
    // stays 0.
    if (aimed != nullptr && (aimed == unit || FollowUpTakesUnitInstead(aimed))) {
        how = kAimedEventUnit;
    } else if (aimed != nullptr) {
        how = kAimedKeyed;
        key = KeyOfUnit(aimed);
    }
    // Only the low byte of the hit kind is kept, so 300 becomes 44. Example: kind 5 keyed to a
    // unit of type 1 gives 5 | 2 << 8 | 1 << 16 = 0x10205.
    const int32_t value1 = (hitKind & kByteMask) | how << 8 | (how == kAimedKeyed ? (key.type & kByteMask) << 16 : 0);
    return ScheduleUnitEvent(game, unit, kTimedEventCallback, frame, &MrvnEdge_DelayedHitFollowUp, value1, key.id);
}

}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::DelayedHitFollowUp(GameInstance* game, Unit* unit, int32_t, int32_t value, int32_t aimedId) {
    const int32_t hitKind = value & kByteMask;
    // Hit kind 255 is the only byte value above the limit, so it is dropped here.
    if (game == nullptr || unit == nullptr || hitKind > kLargestFollowUpValue) return;
    Unit* party = nullptr;
    switch ((value >> 8) & kByteMask) {
        case kAimedNone: break;
        case kAimedEventUnit: party = unit; break;
        case kAimedKeyed:
            party = FindKeyedUnit(game, {(value >> 16) & kByteMask, aimedId});
            if (party == nullptr) return;   // gone since the hit
            break;
        // A naming byte other than 0, 1 or 2 ends the event without a follow-up.
        default: return;
    }
    // With kAimedNone the host's follow-up is given a null party.
    MrvnOut_D2GAME_Off37030(unit, game, static_cast<uint32_t>(hitKind), party, 0);
}

void MRVN_STDCALL mrvn::SummonExpiryMarkCallback(GameInstance* game, Unit*, int32_t, int32_t monsterId, int32_t) {
    // The monster is found from value 1. The state is set and the unit refreshed only when
    // D2COMMON_Ord11157 answers nonzero.
    Unit* unit = FindKeyedUnit(game, {kUnitMonster, monsterId});
    if (unit == nullptr) return;
    if (D2COMMON_Ord11157(unit) == 0) return;
    D2COMMON_SetUnitState(unit, kStateMarked, 1);
    D2COMMON_RefreshUnit(unit);
}

void MRVN_STDCALL mrvn::PetExpiryCallback(GameInstance* game, Unit* pet, int32_t, int32_t ownerType, int32_t ownerId) {
    if (game == nullptr || pet == nullptr || ownerType != kUnitPlayer) return;
    Unit* owner = FindKeyedUnit(game, {ownerType, ownerId});
    // PlayerDataOf gives null both for an owner that is gone and for one without player data, so
    // neither case reaches the dismissal.
    if (PlayerDataOf(owner) == nullptr) return;
    D2GAME_Off97B50(game, owner, pet->unitId, 1);
}

int32_t MRVN_STDCALL mrvn::AreaRestoreCallback(AreaRecord* sweep, Unit* unit) {
    if (sweep == nullptr || unit == nullptr || sweep->parameters == nullptr) return 1;
    const auto* params = static_cast<const AreaRestoreParams*>(sweep->parameters);
    const int32_t stat = params->stat;
    // Mana is capped by max mana, and every other stat by max life.
    const int32_t cap = D2COMMON_GetUnitStat(unit, stat == kStatMana ? kStatMaxMana : kStatMaxLife, 0);
    // The sum is 64-bit, so adding amount times 256 cannot overflow. Example: 1000 plus 10 times
    // 256 is 3560, which is clamped to a cap of 3000. A negative amount can lower the stat down to
    // INT32_MIN.
    const int64_t raised = int64_t{D2COMMON_GetUnitStat(unit, stat, 0)} + int64_t{params->amount} * kFractionUnit;
    D2COMMON_SetUnitStat(unit, stat, static_cast<int32_t>(std::clamp<int64_t>(raised, INT32_MIN, cap)), 0);
    return 1;
}

int32_t MRVN_STDCALL mrvn::AreaTauntCurseCallback(AreaRecord* sweep, Unit* unit) {
    // It answers 0 when nothing is applied to the unit and 1 after the curse block is applied.
    if (sweep == nullptr || unit == nullptr || sweep->parameters == nullptr) return 0;
    auto* block = static_cast<CurseBlock*>(sweep->parameters);
    GameInstance* game = block->game;
    Unit* caster = block->caster;
    if (game == nullptr || caster == nullptr) return 0;
    if (D2GAME_Off27130(game, caster, unit) == 0) return 0;
    if (MrvnOut_D2GAME_CanAttackTarget(caster, unit, game) == 0) return 0;
    D2GAME_Off50250(unit, block);
    MonsterData* monster = MonsterDataOf(unit);
    // Only a unit with monster data and an AI control has its target id set to -1 and field10 set
    // to 1.
    if (monster != nullptr && monster->aiControl != nullptr) {
        monster->aiControl->targetId = -1;
        monster->aiControl->field10 = 1;
    }
    HasUnitEventOfKind2(game, unit, true);
    // Units without monster data get neither the AI step event at the next frame nor the
    // D2COMMON_Ord11129 call with the caster.
    if (monster != nullptr) {
        D2GAME_AddTimedEvent(game, unit, kTimedEventAiStep, game->frame + 1, nullptr, 0, 0);
        D2COMMON_Ord11129(unit, caster);
    }
    return 1;
}

int32_t MRVN_STDCALL mrvn::WanderingMissileCallback(Unit* missile, int32_t value) {
    if (missile == nullptr || missile->path == nullptr) return 0;
    Path* path = missile->path;
    int32_t speed = D2COMMON_Ord10534(path);
    // The new speed is written back only when the speed was above the cap. The capped value is
    // also the one handed to D2COMMON_Ord10168 below.
    if (speed > kWanderSpeedCap) {
        speed = kWanderSpeedCap;
        D2COMMON_Ord10558(path, speed);
        D2COMMON_Ord10970(path, speed);
    }
    D2COMMON_Ord10983(&missile->seedLow, value + D2COMMON_Ord10614(path));
    // A draw below 20 in 100 keeps the current path. The answer is 1 either way, and 0 is returned
    // only without a missile or path.
    if (NextUnitRandom(missile) % 100 < kWanderStayPercent) return 1;
    D2COMMON_SetPathType(path, kWanderPathType);
    D2COMMON_Ord10168(path, speed);
    D2COMMON_Ord10334(path, missile, 0);
    return 1;
}
