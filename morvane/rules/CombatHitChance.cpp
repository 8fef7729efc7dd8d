// The hit chance, its roll, melee reach and the attack roll that combines
// them with the defender's avoid roll.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int kMonsterTypeEntries = 128;

constexpr int32_t kSoftCap = 95;

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool IsPlayerOrMonster(const Unit* unit) {
    return unit != nullptr && (unit->type == kUnitPlayer || unit->type == kUnitMonster);
}

int32_t Stat(Unit* unit, int32_t stat) { return D2COMMON_GetUnitStat(unit, stat, 0); }

// The melee reach for the attacker whose side (owner, or itself on the
// client) is `side`: 2 more than the base, 3 for a monster's side, and for a
// player's side the attacker's reach halved and the defender's added.
int32_t MeleeReach(Unit* attacker, Unit* defender, int32_t reach, const Unit* side) {
    if (side != nullptr && side->type == kUnitMonster) return reach + 3;
    int64_t range = static_cast<int64_t>(reach) + 2;
    if (side != nullptr && side->type == kUnitPlayer)
        range += D2COMMON_Ord11133(attacker) / 2 + static_cast<int64_t>(D2COMMON_Ord10143(defender));
    return Saturate(range);
}

// The attacker's bonus against a monster of type t: the values of its stat-179
// entries whose parameter the host's type test matches to t. The test's row
// takes two values (eax, ecx); of the three named for this call (t, t,
// parameter) t goes in eax and the parameter in ecx: not confirmed against
// the host.
int64_t MonsterTypeBonus(Unit* attacker, Unit* defender) {
    if (defender->type != kUnitMonster) return 0;
    const MonsterClassRecord* record = GetMonStatsRecord(defender->classId);
    const int32_t type = record == nullptr ? 0 : record->monsterType;
    if (type == 0) return 0;
    StatEntry entries[kMonsterTypeEntries];
    const int32_t count =
        std::clamp(D2COMMON_Ord10702(attacker, kStatAttackRatingByMonsterType, entries, kMonsterTypeEntries), 0,
                   kMonsterTypeEntries);
    int64_t bonus = 0;
    for (int32_t i = 0; i < count; ++i)
        if (MrvnOut_D2GAME_Off1620(static_cast<uint32_t>(type), entries[i].parameter) != 0) bonus += entries[i].value;
    return bonus;
}

}   // namespace

int32_t ComputeHitChance(int32_t defense, int32_t rating, int32_t defenderLevel, int32_t attackerLevel) {
    const int64_t adjusted = defense < 0 ? static_cast<int64_t>(rating) - defense : rating;
    const int64_t r = std::max<int64_t>(adjusted, 0);
    const int64_t s = r + std::max<int64_t>(defense, 0) + std::max<int64_t>(-adjusted, 0);
    int64_t f = s == 0 ? 100 : 111 * r / s;
    const int64_t levels = static_cast<int64_t>(defenderLevel) + attackerLevel;
    if (levels == 0) return 5;
    const int64_t g = 2 * f * attackerLevel / levels;
    if (g < 5) return 5;
    if (g <= kSoftCap || attackerLevel == 0) return static_cast<int32_t>(g);
    f -= levels * kSoftCap / (2 * static_cast<int64_t>(attackerLevel));
    if (s != 0) f = (s * f / 111) * 90 / s;
    return static_cast<int32_t>(std::min<int64_t>(kSoftCap + 2 * f * attackerLevel / levels, 100));
}

int32_t RollHitChance(Unit* attacker, Unit* defender, int32_t attackBonus, bool ranged) {
    if (attacker == nullptr || defender == nullptr) return 0;
    int32_t defense = Saturate(static_cast<int64_t>(Stat(defender, ranged ? kStatMissileDefense : kStatMeleeDefense)) +
                               D2COMMON_Ord10672(defender));
    const int32_t defenderLevel = Stat(defender, kStatLevel);
    const int32_t attackerLevel = Stat(attacker, kStatLevel);
    int32_t rating = 0;
    int64_t percent = 0;
    if (attacker->type != kUnitPlayer) {
        rating = Saturate(static_cast<int64_t>(Stat(attacker, kStatAttackRating)) +
                          5 * static_cast<int64_t>(Stat(attacker, kStatDexterity)) + attackBonus);
        percent = D2COMMON_Ord10910(attacker, kStatAttackRatingPercent, 0);
    } else {
        rating = D2COMMON_Ord10621(attacker);
        // The host may adjust both; it is handed where they live.
        MrvnOut_D2GAME_OffDB1F0(attacker, defender, &rating, &defense);
        percent = static_cast<int64_t>(attackBonus) + D2COMMON_Ord10910(attacker, kStatAttackRatingPercent, 0);
        if (!ranged)
            if (Unit* weapon = D2GAME_Off372C0(attacker))
                percent += D2COMMON_Ord10804(0, attacker, attacker, weapon, 0, 0);
        percent += MonsterTypeBonus(attacker, defender);
    }
    const int32_t total =
        Saturate(static_cast<int64_t>(rating) + ScalePercent(rating, 100, static_cast<double>(Saturate(percent))));
    const int32_t chance = ComputeHitChance(defense, total, defenderLevel, attackerLevel);
    if (static_cast<int32_t>(NextUnitRandom(attacker) % 100) >= chance) return 0;
    MrvnOut_D2GAME_OffDCE70(attacker, defender);
    return 1;
}

uint32_t ApplyAvoidCode(uint32_t hitFlags, uint32_t avoidCode) {
    if (avoidCode & (kAvoidRanged | kAvoidDodged)) hitFlags |= kHitAvoided;
    if (avoidCode & kAvoidBlocked) hitFlags |= kHitBlocked;
    if (avoidCode & kAvoidFirstRoll) hitFlags |= kHitFirstAvoidRoll;
    if (avoidCode != 0) hitFlags &= ~kHitLanded;
    return hitFlags;
}

uint32_t RollAttackHit(Unit* defender, Unit* attacker, GameInstance* game, int32_t attackBonus, int32_t reach) {
    if (!IsPlayerOrMonster(defender) || !IsPlayerOrMonster(attacker)) return 0;
    if (MrvnOut_D2GAME_CanAttackTarget(attacker, defender, game) == 0) return 0;
    const int32_t range = MeleeReach(attacker, defender, reach, GetOwnerUnit(attacker, true));
    if (D2COMMON_Ord11138(attacker, defender, range) == 0) return 0;
    if (RollHitChance(attacker, defender, attackBonus, false) == 0) return 0;
    const uint32_t avoid = RollAvoidOrBlock(true, attacker, defender, game, false);
    uint32_t flags = ApplyAvoidCode(kHitLanded, avoid);
    if (avoid == 0 && D2COMMON_GetUnitState(defender, kStateUninterruptible) == 0) flags |= kHit4;
    return flags & 0xFFFF;
}

int32_t MRVN_STDCALL IsTargetInMeleeRange(Unit* attacker, Unit* defender) {
    if (attacker == nullptr || defender == nullptr) return 0;
    return D2COMMON_Ord11138(attacker, defender, MeleeReach(attacker, defender, 0, GetOwnerUnit(attacker, true)));
}

int32_t IsInMeleeRangeClient(Unit* attacker, Unit* defender) {
    if (attacker == nullptr || defender == nullptr) return 0;
    return D2COMMON_Ord11138(attacker, defender, MeleeReach(attacker, defender, 0, attacker));
}

}   // namespace mrvn

// Entered through inbound bridges; a fault answers the row's fallback= (Bridges.table).
// The direct hook below catches its own faults (a miss).
extern "C" uint32_t MRVN_STDCALL RollAttackHit(mrvn::Unit* defender, mrvn::Unit* attacker, mrvn::GameInstance* game,
                                               int32_t attackBonus, int32_t reach) {
    return mrvn::RollAttackHit(defender, attacker, game, attackBonus, reach);
}
extern "C" uint32_t MRVN_STDCALL RollHitChance(mrvn::Unit* attacker, mrvn::Unit* defender, int32_t attackBonus,
                                               uint32_t ranged) {
    return static_cast<uint32_t>(mrvn::RollHitChance(attacker, defender, attackBonus, ranged != 0));
}
