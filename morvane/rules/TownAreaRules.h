// Town areas: the rectangles of levels 157, 159 and 166 count as town for the
// host's town tests, its choice of a room outside town, skills allowed in town
// and the items allowed in an inventory. Every answer falls back to the
// host's routine that the patched site called.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kTownAreaLevel166 = 166;

// The town-area rectangle of a level with a town area, level 166 included.
bool IsInAnyTownAreaRectangle(int32_t level, int32_t x, int32_t y);

// 1 when the room's level has a town area and the local player stands in its
// rectangle; else the host's town test of the room.
// IsUnitInTownAreaClient: declared from its row in Bridges.table (HostEdges.h).
// The same for the given unit; a player flagged as in a protected area
// (player data +0x190) also counts.
int32_t IsUnitInTownAreaServer(Room* room, Unit* unit);
// The server's test for the unit's own room (0 without room).
// IsUnitInTownHook: declared from its row in Bridges.table (HostEdges.h).
// The unit's room, or null when it stands in the rectangle of level 157 or
// 159 or is a flagged player.
// GetRoomOutsideTownArea: declared from its row in Bridges.table (HostEdges.h).
// D2Common ordinal 11138 (unit, other, 0) for a player in a town-area level
// and another unit; else 0.
int32_t IsInTouchRangeInTownArea(Unit* unit, Unit* other);
// Whether the player may use the skill of the entry here: always in town,
// otherwise only when its slot flag (class skill) or main flag is clear.
int32_t IsSkillAllowedInTown(Unit* unit, const void* skillEntry);
// -1 for a town-area item outside its place (types 221 and 13), or a second
// unique of the same kind in one inventory; else D2Common ordinal 10822.
// CheckItemAllowedHook: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The town tests of the client, the
// item check and the room choice replace calls of stdcall D2Common exports
// (IsRoomInTown, ordinal 10822, GetUnitRoom) and keep their convention; the
// server's own-room test at its one site is taken as stdcall with the unit as
// its one value (not confirmed against the host). The server's room test and
// the skill test come through their inbound bridges.
// IsUnitInTownAreaClient: declared from its row in Bridges.table (HostEdges.h).
// IsUnitInTownAreaServer: declared from its bridge row in morvane/binding/Bridges.h.
// IsUnitInTownHook, GetRoomOutsideTownArea: declared from their rows in Bridges.table (HostEdges.h).
// IsSkillAllowedInTown: declared from its bridge row in morvane/binding/Bridges.h.
// CheckItemAllowedHook: declared from its row in Bridges.table (HostEdges.h).
