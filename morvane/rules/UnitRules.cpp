// Small unit rules of the common module; see UnitRules.h.
#include "morvane/rules/UnitRules.h"

#include "morvane/rules/MonsterAi.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// The step of the added levels' smoothing: a sixth of the gap, rounded up.
constexpr double kVelocityStepDivisor = 6.0;

// The one value D2COMMON_GetUnitAttackRateBase takes on the stack besides
// the unit in eax: not stated, 0 here (not confirmed against the host).
constexpr uint32_t kAttackRateBaseStackValue = 0;

// A missing weapon has rate 0, so an empty hand adds nothing below.
int32_t AttackRateOf(Unit* weapon) { return weapon == nullptr ? 0 : D2COMMON_GetUnitStat(weapon, kStatAttackRate, 0); }

}   // namespace

int32_t MRVN_STDCALL ClampPathSpeedInSlowPathState(Unit* unit) {
    // The cap is written into the path before the host ordinal runs; a value already at or below
    // 2, or a unit without the state, is left alone.
    if (unit != nullptr && unit->path != nullptr && D2COMMON_GetUnitState(unit, kStateSlowPath) != 0 &&
        unit->path->sizeValue > kSlowPathSpeedCap)
        unit->path->sizeValue = kSlowPathSpeedCap;
    return D2COMMON_Ord10704(unit);
}

uint32_t SmoothUnitVelocityHook(int32_t level, uint32_t a, VelocityRecord* record) {
    // The old value is read before the host routine changes the record, since the step starts from
    // it.
    const int32_t old = record != nullptr ? record->value : 0;
    const uint32_t result = MrvnOut_D2COMMON_Off376F0(static_cast<uint32_t>(level), a, record);
    // Without a record, below level 138 or without a local player, the host's new value stands.
    if (record == nullptr || level < kFirstSmoothedLevel || *CellTarget<Unit*>(D2CLIENT_PlayerUnit) == nullptr)
        return result;
    int32_t target = record->value;
    // A stop request wins over the level's byte; a level record whose byte +0x88 is 0 leaves the
    // host's new value as the target.
    if (record->stopRequested != 0) {
        target = 0;
    } else if (const LevelRecord* levelRecord = D2COMMON_GetLevelRecordById(level);
               levelRecord != nullptr && levelRecord->byte88 != 0) {
        target = levelRecord->byte88;
    }
    // By the divisor's rule, going from 0 towards 13 the sixth of the gap, about 2.17, rounds up
    // to a step of 3.
    record->value = StepTowards(old, target, kVelocityStepDivisor);
    return result;
}

int32_t GetUnitAttackRate(Unit* unit) {
    const int32_t base = static_cast<int32_t>(MrvnOut_D2COMMON_GetUnitAttackRateBase(unit, kAttackRateBaseStackValue));
    // A missing unit still gets the host's base but adds no stat.
    return base + (unit == nullptr ? 0 : D2COMMON_GetUnitStat(unit, kStatAttackRate, 0));
}

int32_t ComputeDualWieldAttackRate(Unit* unit, Unit* first, Unit* second, int32_t base) {
    const int32_t rate1 = AttackRateOf(first);
    const int32_t rate2 = AttackRateOf(second);
    // Integer division truncates: rates 10 and 20 with base 100 give 15 + 100 - 10 = 105.
    if (unit == nullptr || unit->type != kUnitPlayer) return (rate1 + rate2) / 2 + base - rate1;
    // Both weapons are set with 0 first, so the chosen weapon is the last one set, with 1.
    if (first != nullptr) D2COMMON_Ord10164(first, 0);
    if (second != nullptr) D2COMMON_Ord10164(second, 0);
    auto speed = [](Unit* weapon) {
        return weapon == nullptr ? 0 : AttackRateOf(weapon) + D2COMMON_GetUnitStat(weapon, kStatWeaponSpeedBonus, 0);
    };
    // Ties and a missing first weapon pick the second; if that is missing the first is taken, and
    // with neither nothing is set.
    Unit* active = speed(first) > speed(second) ? first : second;
    if (active == nullptr) active = first;
    if (active != nullptr) D2COMMON_Ord10164(active, 1);
    // The result is read from the unit after the ordinal calls; base is not used for players.
    return GetUnitAttackRate(unit);
}

int32_t MRVN_STDCALL GetMissileOwnerSkillHitBonus(Unit* missile) {
    const MissileData* data = MissileDataOf(missile);
    if (data == nullptr || missile->game == nullptr) return 0;
    // The owner is looked up by id and type in the missile's game; a missing owner gives 0.
    Unit* owner = FindGameUnit(missile->game, missile->ownerId, missile->ownerType);
    if (owner == nullptr) return 0;
    return D2COMMON_GetSkillHitBonus(owner, data->skillId, data->skillLevel);
}

int32_t MRVN_STDCALL SkipPlayerOwnedHook(Unit* unit) {
    // Only a non-zero owner id with a player owner type gives 0; ownerless units and units with
    // other owner types go to the host.
    if (unit != nullptr && unit->ownerId != 0 && unit->ownerType == kUnitPlayer) return 0;
    return D2COMMON_Ord10501(unit);
}

int32_t MRVN_STDCALL CheckMovingStateHook(Unit* unit, int32_t a, int32_t b) {
    if (unit != nullptr) {
        const int32_t state = D2COMMON_GetUnitState(unit, kStateMoving);
        // The state's own non-zero value is returned, not 1.
        if (state != 0) return state;
    }
    return D2COMMON_Ord10819(unit, a, b);
}

int32_t MRVN_STDCALL SkipRoomWithMapBossHook(int32_t a, int32_t b, Room* room) {
    // The game comes from the room's first unit, so a missing room or one without units goes
    // straight to the host.
    GameInstance* game = room != nullptr && room->firstUnit != nullptr ? room->firstUnit->game : nullptr;
    // While the guardian's slot is set, the room is compared with every slot.
    // The slots keep addresses: each slot's unit matches only while it is
    // still what the mod keeps there, not a reused record. Each slot is read
    // on its own, so the minions and barriers count after the guardian died
    // or its record left the game.
    if (game != nullptr && game->guardian != nullptr) {
        // Slot 0 holds the kept guardian, the rest the barrier slots; empty slots are skipped.
        Unit* kept[1 + kGuardianMinionSlots] = {KeptGuardian(game)};
        for (int i = 0; i < kGuardianMinionSlots; ++i) kept[1 + i] = KeptBarrierSlot(game, i);
        // Every unit in the room's chain is compared with every slot; the first match answers 0.
        for (Unit* unit = room->firstUnit; unit != nullptr; unit = unit->roomNext)
            for (Unit* slot : kept)
                if (slot != nullptr && unit == slot) return 0;
    }
    return D2COMMON_Ord10163(a, b, room);
}

int32_t MRVN_STDCALL RemoveIdFromListHook(IdListRecord* record, int32_t id) {
    // A null record or id 0 gives 0.
    if (record == nullptr || id == 0) return 0;
    const int32_t count = record->count;
    // A count outside 0..kIdListSlots, or any zero entry among the counted ids, rejects the whole
    // list.
    if (count < 0 || count > kIdListSlots) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (record->ids[i] == 0) return 0;
    // Only the first matching id goes: ids {5, 7, 9} without 5 become {9, 7} with count 2. The
    // host is told only on a removal; an absent id still gives 1.
    for (int32_t i = 0; i < count; ++i) {
        if (record->ids[i] != id) continue;
        record->ids[i] = record->ids[count - 1];
        record->count = count - 1;
        MrvnOut_D2COMMON_Off3BDD0(&record->ids[0]);
        break;
    }
    return 1;
}

uint32_t SkipForTypeThreeData(Unit* unit, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Type data whose first 32-bit value is 3 gives 0 without calling the host.
    if (unit != nullptr && unit->typeData != nullptr && *static_cast<const int32_t*>(unit->typeData) == 3) return 0;
    return MrvnOut_D2COMMON_Off28850(unit, a, b, c, d);
}

}   // namespace mrvn

using mrvn::FromHostWord;

extern "C" uint32_t MRVN_STDCALL SmoothUnitVelocityHook(int32_t level, uint32_t a, mrvn::VelocityRecord* record) {
    return mrvn::SmoothUnitVelocityHook(level, a, record);
}
extern "C" int32_t MRVN_STDCALL ComputeDualWieldAttackRate(mrvn::Unit* unit, mrvn::Unit* first, mrvn::Unit* second,
                                                           int32_t base) {
    return mrvn::ComputeDualWieldAttackRate(unit, first, second, base);
}
// The value passed in is ignored.
uint32_t MRVN_STDCALL mrvn::ReturnOneMillion(uint32_t) { return 1000000; }
extern "C" uint32_t MRVN_STDCALL GetLevelAct(int32_t level) { return static_cast<uint32_t>(mrvn::GetLevelAct(level)); }
extern "C" uint32_t MRVN_STDCALL SkipForTypeThreeData(mrvn::Unit* unit, uint32_t a, uint32_t b, uint32_t c,
                                                      uint32_t d) {
    return mrvn::SkipForTypeThreeData(unit, a, b, c, d);
}
