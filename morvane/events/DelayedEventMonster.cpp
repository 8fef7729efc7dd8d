// The strengthened monster a dying boss leaves behind a little later: an act
// boss one time in three, else one of the ordinary classes, at a free spot of
// the boss's room, with more life and a stat list of state 213.
#include <algorithm>
#include <climits>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/events/MapEvents.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

// Header set 25 supplies the act bosses and header set 26 the ordinary classes.
constexpr int kActBossSet = 25;
constexpr int kOrdinaryClassSet = 26;
// Up to 50 draws: each failed spawn draws a class again, and after 50 failures nothing spawns.
constexpr int32_t kAttempts = 50;
// NextRandom() % 3 == 0 picks an act boss; the two other remainders pick an ordinary class.
constexpr int32_t kActBossChance = 3;   // one time in three
constexpr int32_t kVariantKind = 2;
// This boss keeps its life (multiplier 1), while every other act boss doubles it; both get bonus
// 50.
constexpr int32_t kWeakestActBoss = 544;
constexpr int32_t kModeCreated = 1;

// Each of these four stats gets twice the bonus: 50 gives 100 in each, and 100 gives 200.
constexpr int32_t kStatsOfTwiceBonus[] = {kStatFirePercent, kStatColdPercent, kStatLightningPercent,
                                          kStatPoisonPercent};

struct Strength {
    // lifeMultiplier scales max life. bonus is the damage percent, and twice it goes to each stat
    // of kStatsOfTwiceBonus.
    int32_t lifeMultiplier, bonus;
};

Unit* SpawnAt(GameInstance* game, Room* room, int32_t x, int32_t y, int32_t monsterClass) {
    return reinterpret_cast<Unit*>(MrvnOut_D2GAME_SpawnMonster(static_cast<uint32_t>(monsterClass), room, game,
                                                               static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                               kModeCreated));
}

void Strengthen(GameInstance* game, Unit* monster, Strength strength) {
    // The product is taken in 64 bits and clamped: 600 max life times 4 stores 2400, and a product
    // past INT32_MAX stores INT32_MAX.
    const int64_t life = static_cast<int64_t>(D2COMMON_GetUnitStat(monster, kStatMaxLife, 0)) * strength.lifeMultiplier;
    D2COMMON_SetUnitStat(monster, kStatMaxLife, static_cast<int32_t>(std::clamp<int64_t>(life, INT32_MIN, INT32_MAX)),
                         0);
    // Flag 8 alone, without kStatListTimed, so no expiry is scheduled; the list is tied to the
    // monster's type and id.
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag8, 0, monster->type, monster->unitId);
    // If no list is allocated, the raised life stays and the bonus is lost.
    if (list == nullptr) return;
    D2COMMON_SetStatListState(list, kStateStrengthened);
    D2COMMON_SetStatListStat(list, kStatDamagePercent, strength.bonus, 0);
    for (int32_t stat : kStatsOfTwiceBonus) D2COMMON_SetStatListStat(list, stat, 2 * strength.bonus, 0);
    D2COMMON_AttachStatList(monster, list, 1);
    D2COMMON_SetStatListCallback(list, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)));
    // Refreshed last, after the list holds all its stats, is attached and has its callback.
    D2COMMON_RefreshUnit(monster);
}

void SpawnDelayedMonster(GameInstance* game, Unit* unit) {
    if (game == nullptr || unit == nullptr) return;
    Room* room = D2COMMON_GetUnitRoom(unit);
    int32_t x = 0, y = 0;
    GetUnitPosition(unit, &x, &y);
    // The room and free spot are found once, before any draw, so every attempt spawns at the same
    // spot. Without a room or a free spot nothing spawns.
    if (room == nullptr || FindFreePositionInRoom(&room, &x, &y, 1) == 0) return;
    for (int32_t attempt = 0; attempt < kAttempts; ++attempt) {
        int32_t monsterClass = 0;
        Strength strength{};
        if (NextRandom() % kActBossChance == 0) {
            monsterClass = DrawFromHeaderSet(kActBossSet);
            strength = monsterClass == kWeakestActBoss ? Strength{1, 50} : Strength{2, 50};
        } else {
            monsterClass = DrawFromHeaderSet(kOrdinaryClassSet);
            // The two unvaried classes keep their class; every other ordinary class is replaced by
            // what Ord10285 gives for kind 2.
            if (monsterClass != kMonsterClassUnvariedA && monsterClass != kMonsterClassUnvariedB)
                monsterClass = D2COMMON_Ord10285(kVariantKind, monsterClass);
            // An ordinary class gets four times its life and a bonus of 100.
            strength = Strength{4, 100};
        }
        Unit* monster = SpawnAt(game, room, x, y, monsterClass);
        if (monster == nullptr) continue;
        Strengthen(game, monster, strength);
        return;
    }
}

}   // namespace

}   // namespace mrvn

// The last three arguments are ignored.
void MRVN_STDCALL mrvn::SpawnDelayedEventMonster(mrvn::GameInstance* game, mrvn::Unit* unit, int32_t, int32_t,
                                                 int32_t) {
    mrvn::SpawnDelayedMonster(game, unit);
}
