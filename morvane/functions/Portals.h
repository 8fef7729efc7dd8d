// Portals the mod opens and links, and the maps' meeting point (the party
// moved through a portal from it is in morvane/skills/PartyPortal.h). Server
// thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr int32_t kMeetingPointLevel = 109;
inline constexpr int32_t kMeetingPointX = 5074;
inline constexpr int32_t kMeetingPointY = 5114;
inline constexpr uint32_t kMeetingPointSquaredRadius = 150;
inline constexpr int16_t kPortalOpenedUpdate = 7;
inline constexpr int16_t kPortalRefusedUpdate = 19;

// Opens a portal at a free spot near (x, y) (the unit's position for (0, 0))
// in the unit's level, with the host's paired portal in the target level. The
// new portal, or null; a portal whose pair cannot be made is left standing.
// Outside towns the waypoints in the arrival room are removed.
Unit* OpenPortalToLevel(GameInstance* game, Unit* unit, int32_t x, int32_t y, int32_t targetLevel, int32_t portalClass);

// Pairs two portals: each leads to the other's level; link type 1 links A to
// B, type 2 both ways, others neither. Objects named "Waypoint" in B's room
// are removed outside towns. Portal A, or null when an argument is null.
Unit* LinkPortalPair(GameInstance* game, Unit* a, Unit* b, int32_t linkType);

// Removes from the game every object of a waypoint class that stands in the
// room (nothing for a null room).
void RemoveWaypointsInRoom(GameInstance* game, Room* room);

// Removes from the game every object of the room whose class record names it
// "Waypoint" (nothing for a null room).
void RemoveNamedWaypointsInRoom(GameInstance* game, Room* room);

// Whether the unit stands in the meeting point's level within its radius.
bool IsAtMeetingPoint(Unit* unit);

}   // namespace mrvn
