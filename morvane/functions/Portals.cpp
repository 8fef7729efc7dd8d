/*
 * Creates and pairs portal objects and removes waypoints from rooms. OpenPortalToLevel finds a
 * free spot and spawns the portal in the unit's level. It then makes sure the target act exists,
 * lets the host make the paired portal, refreshes both rooms and tags both portals as mod-created.
 * LinkPortalPair does the pairing for two existing portals. The removal helpers walk a room's unit
 * chain and free the objects that match by class set or by class name.
 */
#include "morvane/functions/Portals.h"

#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"

namespace mrvn {

namespace {

constexpr int kWaypointClassesSet = 31;
constexpr char kWaypointName[] = "Waypoint";
constexpr int32_t kPortalModeOpen = 1;
// Low two bits set on the value written to both linked portals.
constexpr uint32_t kPortalValueBits = 0x3;
constexpr int32_t kPairedPortalValue = 1;
constexpr int32_t kRoomRefreshValue = 0;

// Gives -1 when there is no room, so a compare against a real level id fails.
int32_t RoomLevel(Room* room) { return room == nullptr ? -1 : D2COMMON_GetLevelIdFromRoom(room); }
int32_t UnitRoomLevel(Unit* unit) { return RoomLevel(D2COMMON_GetUnitRoom(unit)); }

bool IsWaypointClass(Unit* unit) {
    return unit->type == kUnitObject && IsInHeaderSet(kWaypointClassesSet, unit->classId);
}

bool IsNamedWaypoint(Unit* unit) {
    if (unit->type != kUnitObject) return false;
    const ObjectData* data = ObjectDataOf(unit);
    return data != nullptr && data->classRecord != nullptr &&
           std::strcmp(ObjectClassName(data->classRecord), kWaypointName) == 0;
}

// Removes the room's objects that match; the next unit is taken before its
// predecessor is freed by the removal.
template <class Match>
void RemoveObjectsIn(GameInstance* game, Room* room, Match match) {
    if (room == nullptr) return;
    for (Unit* unit = room->firstUnit; unit != nullptr;) {
        Unit* next = unit->roomNext;
        if (match(unit)) RemoveUnitFromGame(game, unit);
        unit = next;
    }
}

}   // namespace

void RemoveWaypointsInRoom(GameInstance* game, Room* room) { RemoveObjectsIn(game, room, IsWaypointClass); }

void RemoveNamedWaypointsInRoom(GameInstance* game, Room* room) { RemoveObjectsIn(game, room, IsNamedWaypoint); }

bool IsAtMeetingPoint(Unit* unit) {
    if (unit == nullptr || UnitRoomLevel(unit) != kMeetingPointLevel) return false;
    int32_t x = 0, y = 0;
    GetUnitPosition(unit, &x, &y);
    // Squared distances are compared, so no root is taken. An offset of (10, 5) gives 125 and
    // counts, while (12, 3) gives 153 and does not.
    return static_cast<uint32_t>(SquaredDistance(x, y, kMeetingPointX, kMeetingPointY)) < kMeetingPointSquaredRadius;
}

Unit* OpenPortalToLevel(GameInstance* game, Unit* unit, int32_t x, int32_t y, int32_t targetLevel,
                        int32_t portalClass) {
    if (game == nullptr || unit == nullptr || targetLevel <= 0) return nullptr;
    Room* room = D2COMMON_GetUnitRoom(unit);
    if (room == nullptr) return nullptr;
    // Only an exact (0, 0) is replaced, and only when the unit has a path. Otherwise the search
    // starts from the given point.
    if (x == 0 && y == 0 && unit->path != nullptr) GetUnitPosition(unit, &x, &y);
    const int32_t level = RoomLevel(room);
    // The level was read from the unit's room before this search, which may change both room and
    // point. No free spot means no portal.
    if (FindFreePositionInRoom(&room, &x, &y, 1) == 0) return nullptr;
    Unit* portal = SpawnUnitAt(game, level, x, y, portalClass, kUnitObject, true);
    ObjectData* data = ObjectDataOf(portal);
    if (data == nullptr) return nullptr;
    // The target level is stored as a single byte.
    data->targetLevel = static_cast<uint8_t>(targetLevel);
    D2COMMON_SetUnitMode(portal, kPortalModeOpen);
    // For a level in the table, its act record must exist (it is made when missing) and preset 0
    // must be found before the paired portal is requested. Otherwise the answer is null.
    if (IsLevelIdInTable(targetLevel)) {
        int32_t presetX = 0, presetY = 0;
        if (GetOrCreateAct(game, GetLevelAct(targetLevel)) == nullptr ||
            GetLevelPresetPosition(game, targetLevel, 0, &presetX, &presetY) == 0)
            return nullptr;
    }
    Unit* paired = D2GAME_OffA22E0(game, portal, targetLevel, kPairedPortalValue);
    Room* pairedRoom = paired == nullptr ? nullptr : D2COMMON_GetUnitRoom(paired);
    if (pairedRoom == nullptr) return nullptr;
    if (Room* portalRoom = D2COMMON_GetUnitRoom(portal); portalRoom != nullptr)
        D2COMMON_Ord10346(portalRoom, kRoomRefreshValue);
    D2COMMON_Ord10346(pairedRoom, kRoomRefreshValue);
    portal->flags |= kUnitFlagsModCreated;
    paired->flags |= kUnitFlagsModCreated;
    // In towns the arrival room keeps its waypoints.
    if (!IsTownLevel(targetLevel)) RemoveWaypointsInRoom(game, pairedRoom);
    MarkUnitForUpdate(unit, kPortalOpenedUpdate, nullptr);
    return portal;
}

Unit* LinkPortalPair(GameInstance* game, Unit* a, Unit* b, int32_t linkType) {
    if (game == nullptr || a == nullptr || b == nullptr) return nullptr;
    for (Unit* portal : {a, b}) {
        // Both portals get the same value, read from B with the low two bits added, and both are
        // put in open mode.
        D2COMMON_Ord10111(portal, D2COMMON_Ord10258(b) | kPortalValueBits);
        D2COMMON_SetUnitMode(portal, kPortalModeOpen);
    }
    MrvnOut_D2GAME_OffDFDC0(a, b);
    Room* roomA = D2COMMON_GetUnitRoom(a);
    Room* roomB = D2COMMON_GetUnitRoom(b);
    const int32_t levelA = RoomLevel(roomA), levelB = RoomLevel(roomB);
    // Each portal's target level is the other's room level. It is set only when the other portal
    // stands in a room.
    if (ObjectData* data = ObjectDataOf(a); data != nullptr && roomB != nullptr)
        data->targetLevel = static_cast<uint8_t>(levelB);
    if (ObjectData* data = ObjectDataOf(b); data != nullptr && roomA != nullptr)
        data->targetLevel = static_cast<uint8_t>(levelA);
    if (roomA != nullptr) D2COMMON_Ord10346(roomA, kRoomRefreshValue);
    if (roomB != nullptr) D2COMMON_Ord10346(roomB, kRoomRefreshValue);
    if (linkType == 1 || linkType == 2) D2COMMON_LinkUnitToUnit(a, b);
    if (linkType == 2) D2COMMON_LinkUnitToUnit(b, a);
    if (roomB != nullptr && !IsTownLevel(levelB)) RemoveObjectsIn(game, roomB, IsNamedWaypoint);
    return a;
}

}   // namespace mrvn
