// Around the host's damage routine: the hit flags before it, the delayed
// follow-up outside towns, and the burst that a kill by skill 96 sets off a
// few frames later, dealt to every unit around the dead monster.
#include "morvane/rules/CombatDamageApply.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/DeferredUnits.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

constexpr uint32_t kFollowUpFlags = kHitBlocked | kHitFirstAvoidRoll;          // 0x8010
constexpr uint32_t kGuardedFlags = kHitBlocked | kHitFirstAvoidRoll | kHit4;   // 0x8014
constexpr int32_t kSequenceModeGuard = 22;
constexpr int32_t kFollowUpDelay = 2;
constexpr int32_t kBurstDelayDefault = 3;
constexpr int32_t kBurstDelayLongest = 30;
constexpr int32_t kBurstDelayTrim = 6;
constexpr uint32_t kBurstSweepFilter = 34179;
constexpr int32_t kMonsterDamageKind = 1;
// Words the host's monster-stats routine may fill: minimum and maximum first.
constexpr int kMonsterStatsWords = 16;

int32_t Clamp64(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t ActiveSkillId(Unit* unit) {
    UnitSkill* skill = unit != nullptr ? D2COMMON_GetUnitActiveSkill(unit) : nullptr;
    return skill != nullptr && skill->record != nullptr ? skill->record->id : -1;
}

bool HasState(Unit* unit, int32_t state) { return unit != nullptr && D2COMMON_GetUnitState(unit, state) != 0; }

// A player in a guarding sequence, or a unit in state 233 that blocked.
void MarkGuardedHit(Unit* defender, DamageRecord* damage) {
    if (PlayerDataOf(defender) != nullptr && (damage->hitFlags & kGuardedFlags) != 0 &&
        D2COMMON_GetUnitActiveSkill(defender) != nullptr && defender->sequence != nullptr &&
        defender->sequenceMode == kSequenceModeGuard)
        damage->hitFlags |= kHit4000;
    if (HasState(defender, kStateBlocksAsGuard) && (damage->hitFlags & kHitBlocked) != 0) damage->hitFlags |= kHit4000;
}

// A blocked or first-avoided hit is followed up two frames later, except in
// an act town or inside a town-area rectangle.
void ScheduleFollowUp(Unit* defender, GameInstance* game, Unit* attacker, const DamageRecord* damage) {
    if (game == nullptr || (damage->hitFlags & kFollowUpFlags) == 0) return;
    if (defender->path == nullptr || defender->path->room == nullptr) return;
    const int32_t level = UnitLevelId(defender);
    int32_t x = 0, y = 0;
    GetUnitPosition(defender, &x, &y);
    if (IsTownLevel(level) || IsInTownAreaRectangle(level, x, y)) return;
    ScheduleDelayedHitFollowUp(game, defender, static_cast<int32_t>(game->frame) + kFollowUpDelay, kFollowUpHitKind,
                               attacker);
}

void ScheduleBurst96(Unit* defender, GameInstance* game, Unit* attacker, const DamageRecord* damage) {
    if (game == nullptr || (damage->hitFlags & kHitTargetDied) == 0 || ActiveSkillId(attacker) != kDeathBurstSkill)
        return;
    const int32_t lifeShare = ScalePercent(D2COMMON_GetUnitStat(defender, kStatMaxLife, 0), 128,
                                           D2COMMON_GetUnitStat(defender, kStatBurstLifeShare, 0));
    const int32_t amount = Clamp64(static_cast<int64_t>(damage->totalTaken) - lifeShare);
    D2COMMON_SetUnitState(defender, kStateBurstPending, 1);
    // The attacker may be gone when the burst comes (up to 30 frames on): it
    // is kept by type and id, and the event carries its handle.
    ScheduleUnitEvent(game, defender, kTimedEventCallback,
                      static_cast<int32_t>(game->frame) + DeathBurstSkillDelay(defender),
                      &MrvnEdge_DeathBurstSkillBurstCallback, KeepUnitKey(KeyOfUnit(attacker)), amount);
}

// Deals a copy of the sweep's damage record to the unit. A missile that
// hits a player names its skill as the hitting skill for the call.
int32_t DealCopiedDamage(AreaRecord* sweep, Unit* unit) {
    if (sweep == nullptr || unit == nullptr || sweep->parameters == nullptr) return 1;
    DamageRecord copy;
    std::memcpy(&copy, sweep->parameters, sizeof copy);
    Unit* caster = sweep->caster;
    const MissileData* missile = MissileDataOf(caster);
    PlayerData* player = PlayerDataOf(unit);
    const bool marks = missile != nullptr && player != nullptr;
    if (marks) player->hittingSkill = missile->skillId;
    MrvnOut_D2GAME_DealDamage(caster, &copy, sweep->game, unit);
    if (marks) player->hittingSkill = 0;
    return 1;
}

}   // namespace

int32_t DeathBurstSkillDelay(const Unit* defender) {
    if (defender == nullptr || defender->animationData == nullptr || defender->animationRate == 0)
        return kBurstDelayDefault;
    const int64_t frames = static_cast<int64_t>(defender->animationLength) / defender->animationRate;
    return static_cast<int32_t>(std::clamp<int64_t>(frames - kBurstDelayTrim, kBurstDelayDefault, kBurstDelayLongest));
}

uint32_t ApplyDamageHook(Unit* defender, GameInstance* game, Unit* attacker, DamageRecord* damage) {
    if (defender != nullptr && damage != nullptr) {
        if ((damage->hitFlags & kHit20) == 0 && (damage->flags & kDamageFromMissile20) != 0)
            MrvnOut_D2GAME_Off98A70(game, defender, damage, attacker);
        MarkGuardedHit(defender, damage);
        ScheduleFollowUp(defender, game, attacker, damage);
    }
    const uint32_t result = MrvnOut_D2GAME_ApplyDamage(defender, game, attacker, damage);
    if (defender != nullptr && damage != nullptr) ScheduleBurst96(defender, game, attacker, damage);
    return result;
}

}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::DeathBurstSkillBurstCallback(GameInstance* game, Unit* unit, int32_t, int32_t attackerHandle,
                                                     int32_t amount) {
    UnitKey key;
    if (!TakeUnitKey(attackerHandle, &key)) return;
    Unit* attacker = FindKeyedUnit(game, key);
    if (game == nullptr || unit == nullptr || attacker == nullptr || unit->type != kUnitMonster ||
        unit->path == nullptr)
        return;
    const SkillRecord* skill = GetSkillRecord(kDeathBurstSkill);
    if (skill == nullptr) return;
    const int32_t radius = skill->parameters[3];           // +0x154
    const int32_t monsterPercent = skill->parameters[4];   // +0x158
    const int32_t amountPercent = skill->parameters[5];    // +0x15C

    int32_t out[kMonsterStatsWords] = {};
    const int32_t mode = game->monsterLevelFlagA != 0 || game->monsterLevelFlagB != 0 ? 1 : 0;
    D2COMMON_Ord11089(0, unit->classId, mode, game->difficulty, D2COMMON_Ord10587(unit, kStatLevel, 0),
                      kMonsterDamageKind, out);
    const int32_t monsterDamage =
        ScalePercent(Clamp64((static_cast<int64_t>(out[0]) + out[1]) * 128), 100, monsterPercent);
    const int32_t burst = Clamp64((static_cast<int64_t>(monsterDamage) + ScalePercent(amount, 100, amountPercent)) / 2);
    DamageRecord record{};
    // The two amounts that carry the burst (physical and total taken) are
    // not named for this record: taken as the host's own recoil record holds them.
    record.physical = burst;
    record.totalTaken = burst;
    D2COMMON_SetUnitState(unit, kStateBurstPending, 0);

    int32_t x = 0, y = 0;
    GetUnitPosition(unit, &x, &y);
    if (Unit* shown = D2GAME_OffA28F0(game, skill->serverMissiles[0], unit, kDeathBurstSkill, 1, 0, 0, x, y, 1)) {
        BroadcastUnitToClients(shown, game);
        RemoveUnitFromGame(game, shown);
    }
    MrvnOut_D2GAME_ForEachUnitInRadius(
        game, attacker, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(radius),
        kBurstSweepFilter, reinterpret_cast<const void*>(&MrvnEdge_DeathBurstSkillAreaDamageCallback), &record, 0);
}

int32_t MRVN_STDCALL mrvn::AreaDealDamageCallback(AreaRecord* sweep, Unit* unit) {
    return DealCopiedDamage(sweep, unit);
}

int32_t MRVN_STDCALL mrvn::DeathBurstSkillAreaDamageCallback(AreaRecord* sweep, Unit* unit) {
    return DealCopiedDamage(sweep, unit);
}

// Entered through inbound bridges; a fault answers the row's fallback= (Bridges.table).
extern "C" uint32_t MRVN_STDCALL ApplyDamageHook(mrvn::Unit* defender, mrvn::GameInstance* game, mrvn::Unit* attacker,
                                                 mrvn::DamageRecord* damage) {
    return mrvn::ApplyDamageHook(defender, game, attacker, damage);
}
