// Server do entries that spawn monsters in numbers: a level's spawn-table
// monsters walking out from the target point with a ring of eight (161), the
// waves at a fixed anchor by the caster's life (177) and the boss phases of
// map type 43 (179). Attempt limits end a wave without error.
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/functions/SpawnTables.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"
#include "morvane/skills/ServerSkillFunctions.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

constexpr int32_t kExpiryMarkDelay = 400;
constexpr int32_t kRingCount = 8;
constexpr int32_t kSpawnOwnerType = 0;   // with the caster's id as owner id
constexpr int32_t kCountedSpawnLevel = kSkillSpawnLevel;

constexpr int32_t kWaveAnchorX = 15129, kWaveAnchorY = 6548;
constexpr int32_t kWaveOriginX = 15104, kWaveOriginY = 6523, kWaveOriginSpread = 50;
constexpr int32_t kWaveFailures = 40;
constexpr int32_t kWaveClassDraws = 4;
constexpr int32_t kNearSpawnType = 1, kNearSpawnSize = 12;

constexpr int32_t kBossMapType = 43;
constexpr int32_t kPhaseSwarm = 30, kPhaseSafePoint = 31, kPhaseSingle = 32, kPhaseClassList = 33;
constexpr int32_t kSingleFailures = 20;
constexpr int32_t kNearCasterSpread = 40, kNearCasterShift = 20;
constexpr int32_t kClassListEventDelay = 15;

int32_t Draw(int32_t bound) { return NextRandom() % bound; }

Room* HostRoomAt(Room* start, int32_t x, int32_t y) {
    return MrvnOut_D2GAME_FindRoomAt(start, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

// ---- 161 ------------------------------------------------------------------------------

// Each position starts from the one before: the target point, two steps down
// right, two left (so below the target), then a drift of -2 or -1 per axis.
void LevelSpawnStep(int32_t i, int32_t* x, int32_t* y) {
    switch (i) {
        case 0: return;
        case 1: *x += 2, *y += 2; return;
        case 2: *x -= 2, *y += 2; return;
        default: *x += Draw(2) - 2, *y += Draw(2) - 2; return;
    }
}

int32_t LevelSpawn(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    int32_t tx = 0, ty = 0;
    if (!SkillTarget(game, caster, &tx, &ty)) return 0;
    Room* room = HostRoomAt(D2COMMON_GetUnitRoom(caster), tx, ty);
    if (room == nullptr) return 0;
    const int32_t levelId = D2COMMON_GetLevelIdFromRoom(room);
    const LevelRecord* levelRecord = GetLevelRecord(levelId);
    if (levelRecord == nullptr) return 0;

    SpawnTable table{};
    FillSpawnTable(game, levelRecord, table);
    if (std::all_of(table.begin(), table.end(), [](int16_t entry) { return entry == kNoSpawnEntry; }))
        FillSpawnTableFromRandomLevel(game, table);

    const int32_t count = CasterCalc(caster, record->calcs[0], skill, level);
    CasterCalc(caster, record->petMaximumCalc, skill, level);   // evaluated as the host's own entry does; not used
    int32_t x = tx, y = ty;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t monsterClass = PickRandomTableValue(table);
        LevelSpawnStep(i, &x, &y);
        // A table without a usable class has nothing to spawn: the host is not asked for class -1.
        if (monsterClass == kNoSpawnEntry) return 0;
        Unit* monster =
            MrvnOut_D2GAME_SpawnMonster(static_cast<uint32_t>(monsterClass), room, game, static_cast<uint32_t>(x),
                                        static_cast<uint32_t>(y), record->summonMode);
        if (monster == nullptr) return 0;
        monster->ownerType = kSpawnOwnerType;
        monster->ownerId = caster->unitId;
        // The count is kept only where the game has the region's record.
        if (levelId == kCountedSpawnLevel)
            if (MonsterRegion* region = SkillSpawnRegion(game); region != nullptr) ++region->skillSpawnCount;
        ScheduleUnitEvent(game, caster, kTimedEventCallback, static_cast<int32_t>(game->frame + kExpiryMarkDelay),
                          &MrvnEdge_SummonExpiryMarkCallback, monster->unitId, 0);
    }
    const int32_t missile = record->serverMissiles[0];
    SpawnMissileRingServer(game, caster, missile, skill, level, D2COMMON_GetMissileLevelValue(missile, level),
                           kRingCount, tx, ty, nullptr, false, false);
    MarkActed(caster);
    return 1;
}

// ---- 177 ------------------------------------------------------------------------------

// One wave's search: each attempt looks for its room from the room the
// previous attempt found, across the waves of one cast.
struct WaveSearch {
    GameInstance* game;
    Room* room;
    int32_t levelId;
    int32_t alignment;
};

// One attempt near the anchor; true when a monster was made.
bool WaveAttempt(WaveSearch& search, int32_t monsterClass) {
    int32_t x = kWaveOriginX + Draw(kWaveOriginSpread);
    int32_t y = kWaveOriginY + Draw(kWaveOriginSpread);
    Room* found = HostRoomAt(search.room, x, y);
    if (found == nullptr) return false;   // no room there: a failed attempt, the search keeps its room
    search.room = found;
    Unit* monster = SpawnUnitNearPosition(search.game, found, search.levelId, &x, &y, monsterClass, kNearSpawnType,
                                          kNearSpawnSize, true);
    if (monster == nullptr) return false;
    GiveAlignment(monster, search.alignment);
    return true;
}

// Spawns up to `count` monsters of `classOf()` or until the failures of this
// wave reach the limit.
template <class ClassOf>
void Wave(WaveSearch& search, int32_t count, ClassOf classOf) {
    int32_t failures = 0;
    for (int32_t made = 0; made < count && failures < kWaveFailures;) {
        const int32_t monsterClass = classOf();
        while (failures < kWaveFailures && !WaveAttempt(search, monsterClass)) ++failures;
        if (failures < kWaveFailures) ++made;
    }
}

int32_t LifeWaveSummon(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    if (!IsKnownPetType(record) || caster->path == nullptr) return 0;
    MarkActed(caster);
    const int32_t count1 = CasterCalc(caster, record->calcs[0], skill, level);
    const int32_t count2 = CasterCalc(caster, record->calcs[1], skill, level);
    const int32_t count3 = CasterCalc(caster, record->calcs[2], skill, level);
    const int32_t limit1 = record->parameters[3], limit2 = record->parameters[4], limit3 = record->parameters[5];
    const int32_t life = D2COMMON_GetUnitLifePercent(caster);

    Room* anchor = HostRoomAt(D2COMMON_GetUnitRoom(caster), kWaveAnchorX, kWaveAnchorY);
    if (anchor == nullptr) return 0;
    WaveSearch search{game, anchor, D2COMMON_GetLevelIdFromRoom(anchor), D2COMMON_Ord10830(caster)};
    const int32_t base = static_cast<uint16_t>(record->summonClass);
    if (life < limit1 && count1 > 0) Wave(search, count1, [base] { return base; });
    if (life < limit2) Wave(search, count2, [base] { return base + 1; });
    // One class drawn per monster, kept over that monster's failed attempts.
    if (life < limit3) Wave(search, count3, [base] { return base + 2 + Draw(kWaveClassDraws); });
    return 1;
}

// ---- 179 ------------------------------------------------------------------------------

struct BossCast {
    GameInstance* game;
    Room* room;
    int32_t levelId;
    int32_t cx, cy;
    int32_t alignment;
};

void NearCaster(const BossCast& cast, int32_t* x, int32_t* y) {
    *x = cast.cx + Draw(kNearCasterSpread) - kNearCasterShift;
    *y = cast.cy + Draw(kNearCasterSpread) - kNearCasterShift;
}

Unit* SpawnChecked(const BossCast& cast, int32_t x, int32_t y, int32_t monsterClass) {
    Unit* monster = SpawnUnitAtCheckedPosition(cast.game, cast.levelId, x, y, monsterClass, true);
    if (monster != nullptr) GiveAlignment(monster, cast.alignment);
    return monster;
}

// Up to `count` monsters near the caster, ending after `maxFailures` failed attempts.
void NearCasterWave(const BossCast& cast, int32_t monsterClass, int32_t count, int32_t maxFailures) {
    for (int32_t made = 0, failures = 0; made < count && failures < maxFailures;) {
        int32_t x = 0, y = 0;
        NearCaster(cast, &x, &y);
        if (SpawnChecked(cast, x, y, monsterClass) != nullptr)
            ++made;
        else
            ++failures;
    }
}

int32_t SwarmCount(int32_t life) {
    if (life <= 30) return 10;
    if (life <= 50) return 8;
    if (life <= 70) return 6;
    return 4;
}

// The class list of phase 33: three always, more as life falls.
struct ClassList {
    int32_t classes[6];
    int32_t count;
};
ClassList PhaseClassList(int32_t life) {
    if (life <= 30) return {{1106, 969, 968, 1107, 969, 1106}, 6};
    if (life <= 50) return {{1106, 969, 968, 1107, 968}, 5};
    if (life <= 70) return {{1106, 969, 968, 969}, 4};
    return {{1106, 969, 968}, 3};
}

void ClassListPhase(BossCast& cast, int32_t life) {
    const ClassList list = PhaseClassList(life);
    int32_t failures = 0;   // counted together over the whole list
    for (int32_t i = 0; i < list.count && failures < kWaveFailures; ++i) {
        for (;;) {
            int32_t x = 0, y = 0;
            NearCaster(cast, &x, &y);
            Unit* monster = nullptr;
            if (Room* found = HostRoomAt(cast.room, x, y); found != nullptr) {
                cast.room = found;
                monster = SpawnUnitNearPosition(cast.game, found, cast.levelId, &x, &y, list.classes[i], kNearSpawnType,
                                                kNearSpawnSize, true);
            }
            if (monster != nullptr) {
                GiveAlignment(monster, cast.alignment);
                ScheduleUnitEvent(cast.game, monster, kTimedEventAiStep,
                                  static_cast<int32_t>(cast.game->frame + kClassListEventDelay), nullptr, 0, 0);
                break;
            }
            if (++failures >= kWaveFailures) break;
        }
    }
}

int32_t SafePointPhase(const BossCast& cast) {
    int32_t x = 0, y = 0;
    GetSafePoint(cast.game, &x, &y);
    if (x == 0 || y == 0) return 0;
    const int32_t spots[4][2] = {{x - 25, y}, {x, y - 25}, {x + 23, y}, {x, y + 25}};
    for (const auto& spot : spots) SpawnChecked(cast, spot[0], spot[1], kMonsterClassWaveSafePoint);
    return 1;
}

int32_t BossPhase(GameInstance* game, Unit* caster, const SkillRecord* record) {
    if (game->mapType != kBossMapType) return 0;
    if (!IsKnownPetType(record) || caster->path == nullptr) return 0;
    MarkActed(caster);
    BossCast cast{game, D2COMMON_GetUnitRoom(caster), 0, 0, 0, 0};
    GetUnitPosition(caster, &cast.cx, &cast.cy);
    const int32_t life = D2COMMON_GetUnitLifePercent(caster);
    const int32_t phase = D2COMMON_GetUnitStat(caster, kStatAiPhase, 0);
    if (cast.room == nullptr) return 0;
    cast.levelId = D2COMMON_GetLevelIdFromRoom(cast.room);
    if (cast.levelId <= 0) return 0;
    cast.alignment = D2COMMON_Ord10830(caster);
    switch (phase) {
        case kPhaseSwarm: NearCasterWave(cast, kMonsterClassWaveSwarm, SwarmCount(life), kWaveFailures); return 1;
        case kPhaseClassList: ClassListPhase(cast, life); return 1;
        case kPhaseSafePoint: return SafePointPhase(cast);
        case kPhaseSingle: NearCasterWave(cast, kMonsterClassWaveSingle, 1, kSingleFailures); return 1;
        default: return 0;
    }
}

}   // namespace

int32_t MRVN_FASTCALL DoLevelSpawnSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return LevelSpawn(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoLifeWaveSummonSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return LifeWaveSummon(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoBossPhaseSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t) {
    return SkillEntry(game, caster, skill, [&](const SkillRecord* record) { return BossPhase(game, caster, record); });
}

}   // namespace mrvn
