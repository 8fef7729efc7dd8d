// A party moved through a portal from the maps' meeting point: the portal is
// operated as the object table's portal function does, so this sits above it.
#include "morvane/skills/PartyPortal.h"

#include <cstddef>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ObjectFunctions.h"

namespace mrvn {

namespace {

constexpr int32_t kPartyMinimumLevel = 80;
constexpr int32_t kPortalOperateClass = 587;
// The host's object-operate record is known up to +0x14; the rest stays zero.
constexpr size_t kOperateRecordBytes = 0x20;

int32_t RoomLevel(Room* room) { return room == nullptr ? -1 : D2COMMON_GetLevelIdFromRoom(room); }
int32_t UnitRoomLevel(Unit* unit) { return RoomLevel(D2COMMON_GetUnitRoom(unit)); }

// Operates the portal for the player, after dismissing its pets and removing
// its transient states where the target asks for it; whether it now stands
// in the target level.
bool SendThrough(GameInstance* game, Unit* player, ObjectOperateRecord* operate, int32_t targetLevel, bool cleanse) {
    if (cleanse) {
        DismissPlayerPets(game, player, false);
        RemoveTransientStates(player, true);
    }
    operate->player = player;
    OperatePortalObject(operate, 0);
    return UnitRoomLevel(player) == targetLevel;
}

bool IsTargetRefused(int32_t level) { return level == 188 || level == 189 || level == 255; }
bool CleansesLeader(int32_t level) { return level == 137 || level == 161; }
bool CleansesOthers(int32_t level) { return level == 137 || level == 161 || level == 188; }

}   // namespace

int32_t MovePartyThroughPortal(GameInstance* game, Unit* player, Unit* portal, int32_t targetLevel, int32_t act) {
    if (game == nullptr || player == nullptr) return 0;
    const bool acting = act != 0;
    alignas(4) uint8_t operateBytes[kOperateRecordBytes] = {};
    auto* operate = reinterpret_cast<ObjectOperateRecord*>(operateBytes);
    if (acting) {
        if (portal == nullptr || player->path == nullptr) return 0;
        operate->game = game;
        operate->object = portal;
        operate->player = player;
        operate->objectData = ObjectDataOf(portal);
        operate->classRecordIndex = kPortalOperateClass;
    }
    if (D2COMMON_GetUnitRoom(player) == nullptr) return 0;
    if (IsTargetRefused(targetLevel)) {
        MarkUnitForUpdate(player, kPortalRefusedUpdate, nullptr);
        return 0;
    }
    bool goesOn;
    if (IsAtMeetingPoint(player)) {
        goesOn = !acting || SendThrough(game, player, operate, targetLevel, CleansesLeader(targetLevel));
    } else {
        if (!acting) return 0;
        goesOn = UnitRoomLevel(player) == targetLevel;
    }
    if (!goesOn) {
        MarkUnitForUpdate(player, kPortalRefusedUpdate, nullptr);
        return 0;
    }
    int32_t count = 1;
    const bool anyLevel = IsSpecialPortalLevel(targetLevel);
    for (Unit* other : game->playerSlots) {
        if (other == nullptr || other == player || D2COMMON_GetUnitRoom(other) == nullptr) continue;
        if (!anyLevel && D2COMMON_GetUnitStat(other, kStatLevel, 0) < kPartyMinimumLevel) continue;
        if (!IsAtMeetingPoint(other)) continue;
        if (!acting) {
            ++count;
            continue;
        }
        if (SendThrough(game, other, operate, targetLevel, CleansesOthers(targetLevel))) ++count;
    }
    if (!acting) return count;
    // A portal names its pair where a unit names its owner (+0x94 type, +0x98 id).
    Unit* paired = FindGameUnit(game, portal->ownerId, portal->ownerType);
    RemoveUnitFromGame(game, portal);
    if (paired != nullptr) RemoveUnitFromGame(game, paired);
    if (Room* room = D2COMMON_GetUnitRoom(player); room != nullptr && RoomLevel(room) == targetLevel)
        RemoveNamedWaypointsInRoom(game, room);
    return count;
}

}   // namespace mrvn
