/*
 * Spawns monsters, objects and items for the mod and marks each result with kUnitFlagsModCreated.
 * SpawnUnitHook routes by type and class: monsters go through the host's monster spawn and may be
 * strengthened, class 573 objects are refused, and classes 574 to 583 take their own object call.
 * Anything else uses the generic creation, and items are then placed. SpawnUnitAt and its variants
 * first find a room, and on request a free spot, then spawn in mode 1.
 */
#include "morvane/functions/UnitSpawns.h"

#include <algorithm>
#include <array>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

constexpr int kStrengthenedClassesSet = 27;
constexpr int32_t kRefusedObjectClass = 573;
constexpr int32_t kSpecialObjectFirst = 574;
constexpr int32_t kSpecialObjectLast = 583;
constexpr std::array<int32_t, 6> kStatsOfEightTimesBonus = {142, 148, 144, 146, 425, 110};
constexpr int32_t kLifeShareOfBonus = 10;   // percent of the life per bonus point
// The host's item placement reads a parameter record of this size.
constexpr size_t kItemPlacementRecordBytes = 132;
constexpr uint32_t kCheckedSpotMask = 0x805;
constexpr int32_t kSpawnSearchRadius = 8;
constexpr int32_t kModeCreated = 1;
constexpr int32_t kObjectModeIdle = 0;

// Applies at most once per monster: a nonzero bonus, a class in header set 27 and no existing
// kStateAreaRules list are all required.
void Strengthen(GameInstance* game, Unit* monster, int32_t classId) {
    const int32_t bonus = game->partyLevelBonus;
    if (bonus == 0 || !IsInHeaderSet(kStrengthenedClassesSet, classId)) return;
    if (D2COMMON_GetStatListByState(monster, kStateAreaRules) != nullptr) return;
    // Without a list the monster stays unchanged, life included, because life is raised only
    // later.
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag8, 0, monster->type, monster->unitId);
    if (list == nullptr) return;
    D2COMMON_SetStatListState(list, kStateAreaRules);
    D2COMMON_SetStatListStat(list, kStatAttackRatingBonus, 4 * bonus, 0);
    for (int32_t stat : kStatsOfEightTimesBonus) D2COMMON_SetStatListStat(list, stat, 8 * bonus, 0);
    // Twice the life and a tenth of it per bonus point, saturating as a whole.
    const int32_t life = D2COMMON_GetUnitStat(monster, kStatMaxLife, 0);
    // Example: with life 1000 and bonus 3 the result is 2000 + 3 * ScalePercent(1000, 100, 10),
    // which is 2300 if that call gives 100. 64-bit arithmetic keeps large lives from wrapping
    // before the clamp.
    const int64_t strengthened =
        2 * static_cast<int64_t>(life) + static_cast<int64_t>(bonus) * ScalePercent(life, 100, kLifeShareOfBonus);
    D2COMMON_SetUnitStat(monster, kStatMaxLife,
                         static_cast<int32_t>(std::clamp<int64_t>(strengthened, INT32_MIN, INT32_MAX)), 0);
    D2COMMON_AttachStatList(monster, list, 1);
    D2COMMON_SetStatListCallback(list, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)));
    D2COMMON_RefreshUnit(monster);
    D2COMMON_SetUnitState(monster, kStateAreaRules, 1);
}

Unit* PlaceCreatedItem(GameInstance* game, Unit* item) {
    uint8_t parameters[kItemPlacementRecordBytes] = {};
    Unit* placed = item;
    // The host may replace the item through placed. On failure the original item goes to
    // D2GAME_OffE20A0 and the caller sees no unit.
    if (MrvnOut_D2GAME_Off11070(&placed, game, parameters, 1) == 0) {
        D2GAME_OffE20A0(game, item);
        return nullptr;
    }
    return placed;
}

}   // namespace

Unit* SpawnUnitHook(int32_t classId, int32_t mode, int32_t unitType, GameInstance* game, Room* room, int32_t x,
                    int32_t y) {
    Unit* unit = nullptr;
    if (unitType == kUnitMonster) {
        unit = reinterpret_cast<Unit*>(MrvnOut_D2GAME_SpawnMonster(static_cast<uint32_t>(classId), room, game,
                                                                   static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                                   static_cast<uint32_t>(mode)));
        // Strengthening reads the game, so a null game spawns the monster unstrengthened.
        if (unit != nullptr && game != nullptr) Strengthen(game, unit, classId);
    } else if (unitType == kUnitObject && classId == kRefusedObjectClass) {
        // This returns before the flag step, so nothing is created or marked.
        return nullptr;
    } else if (unitType == kUnitObject && classId >= kSpecialObjectFirst && classId <= kSpecialObjectLast) {
        unit = reinterpret_cast<Unit*>(MrvnOut_D2GAME_Off2E830(static_cast<uint32_t>(classId), game, room,
                                                               static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                               static_cast<uint32_t>(mode)));
    } else {
        unit = D2GAME_OffE1D90(unitType, classId, x, y, game, room, 1, mode, 0);
        if (unit != nullptr && unitType == kUnitItem) unit = PlaceCreatedItem(game, unit);
    }
    if (unit != nullptr) unit->flags |= kUnitFlagsModCreated;
    return unit;
}

Unit* SpawnUnitAt(GameInstance* game, int32_t levelId, int32_t x, int32_t y, int32_t classId, int32_t unitType,
                  bool hook) {
    Room* room = FindRoomAt(game, x, y, levelId);
    if (room == nullptr) return nullptr;
    // With hook false the generic creation serves every type, which skips strengthening, the
    // object routing and item placement.
    Unit* unit = hook ? SpawnUnitHook(classId, kModeCreated, unitType, game, room, x, y)
                      : D2GAME_OffE1D90(unitType, classId, x, y, game, room, 1, kModeCreated, 0);
    if (unit == nullptr) return nullptr;
    // Objects are set to idle after being created in mode 1. The flag is set again because the
    // unhooked path never sets it.
    if (unit->type == kUnitObject) D2COMMON_SetUnitMode(unit, kObjectModeIdle);
    unit->flags |= kUnitFlagsModCreated;
    return unit;
}

Unit* SpawnUnitAtCheckedPosition(GameInstance* game, int32_t levelId, int32_t x, int32_t y, int32_t classId,
                                 bool force) {
    Room* room = FindRoomAt(game, x, y, levelId);
    if (room == nullptr) return nullptr;
    // A nonzero host check refuses the spot unless force is set. force also routes the spawn
    // through SpawnUnitHook.
    if (MrvnOut_D2GAME_Off46B20(static_cast<uint32_t>(x), room, game, static_cast<uint32_t>(y)) != 0 && !force)
        return nullptr;
    // The search may change room, x and y, and the monster goes to the adjusted point.
    if (FindFreePositionInRoom(&room, &x, &y, 1) == 0) return nullptr;
    return SpawnUnitAt(game, levelId, x, y, classId, kUnitMonster, force);
}

Unit* SpawnUnitNearPosition(GameInstance* game, Room* room, int32_t levelId, int32_t* x, int32_t* y, int32_t classId,
                            int32_t unitType, int32_t size, bool hook) {
    if (x == nullptr || y == nullptr) return nullptr;
    int32_t px = *x, py = *y;
    // Searches within radius 8 for a spot of the given size. The found point is written back even
    // if the spawn then fails.
    if (FindNearestFreePosition(&room, &px, &py, size, kCheckedSpotMask, kSpawnSearchRadius, true) == 0) return nullptr;
    *x = px;
    *y = py;
    return SpawnUnitAt(game, levelId, px, py, classId, unitType, hook);
}

Unit* SpawnUnitInLevel(GameInstance* game, int32_t levelId, int32_t preset, int32_t classId, uint8_t freeSpot,
                       int32_t dx, int32_t dy) {
    int32_t x = 0, y = 0;
    // A preset coordinate of 0 on either axis counts as not found.
    if (GetLevelPresetPosition(game, levelId, preset, &x, &y) == 0 || x == 0 || y == 0) return nullptr;
    Room* room = nullptr;
    // The offset is applied before any room search, so a room must exist at the shifted point.
    if (dx != 0 || dy != 0) {
        x += dx;
        y += dy;
        if ((room = FindRoomAt(game, x, y, levelId)) == nullptr) return nullptr;
    }
    if (freeSpot != 0) {
        // Without an offset the free spot is searched from the preset's own room.
        if (room == nullptr && (room = FindRoomAt(game, x, y, levelId)) == nullptr) return nullptr;
        if (FindFreePositionInRoom(&room, &x, &y, 1) == 0) return nullptr;
    }
    return SpawnUnitAt(game, levelId, x, y, classId, kUnitObject, true);
}

}   // namespace mrvn

extern "C" mrvn::Unit* MRVN_STDCALL SpawnUnitHook(int32_t classId, int32_t mode, int32_t unitType,
                                                  mrvn::GameInstance* game, mrvn::Room* room, int32_t x, int32_t y) {
    return mrvn::SpawnUnitHook(classId, mode, unitType, game, room, x, y);
}
