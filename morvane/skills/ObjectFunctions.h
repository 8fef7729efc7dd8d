// The object operate functions: own entries of the host's object table
// (ObjectOperateFunction: the operate record in ecx, a value in edx that they
// do not read; nothing on the stack). 1 means operated; a refusal answers 0
// and, unless said otherwise, marks the player with update code 19. Every
// entry catches at its edge: nothing thrown reaches the host. Server thread.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int16_t kObjectRefusedUpdate = 19;

// Class 623 drops two treasure classes; any other object runs the host's entry 4.
// OperateTreasureChestObject: declared from its row in Bridges.table (HostEdges.h).

// The host's waypoint, with the town-area item flag around the town areas and
// the character level and quest flag the added levels (from 138) ask for.
// OperateWaypointObject: declared from its row in Bridges.table (HostEdges.h).

// Level exits 618/619 and the portals: the map-level rules, the start kit of
// level 166, the move to the paired portal and what the map events ask for
// on arrival.
// OperatePortalObject: declared from its row in Bridges.table (HostEdges.h).

// The three levers and their activator in map type 44 (bits 0x2/0x4/0x8 of
// the map-event state, 0x10 solved).
// OperateLeverPuzzleObject: declared from its row in Bridges.table (HostEdges.h).

// The event objects of map types 16 and 19.
// OperateEventShrineObject: declared from its row in Bridges.table (HostEdges.h).

// Map type 30: the gate lever moves the stage byte on and opens gate 598 or 599,
// which then act as portals.
// OperateGateLeverObject: declared from its row in Bridges.table (HostEdges.h).

// Treasure class 1172 on difficulties 0 to 2.
// OperateDifficultyChestObject: declared from its row in Bridges.table (HostEdges.h).

// Shows the difficulty's PvP notice.
// OperatePvpNoticeObject: declared from its row in Bridges.table (HostEdges.h).

// Refuses with update code 19 a player that has a client; 0 and nothing else otherwise.
// OperateRefuseObject: declared from its row in Bridges.table (HostEdges.h).

// The first object of the class in the unit's room, else in the rooms the
// host lists as adjacent to it; null when none, or without a unit or room.
Unit* FindNearbyObjectOfClass(Unit* unit, int32_t classId);

// The arena chest's quality argument for a draw r of 0..99: 7, 5, 6 or 4.
int32_t ArenaChestQuality(uint32_t r);

// The chests of level 166 in map type 61 drop 3 to 5 treasure classes (one
// for class 397) of the game's difficulty; every other chest is the host's
// drop routine with the same two values.
// DropArenaChestLoot: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code (the chest drop calls) through their edges: stdcall.
// DropArenaChestLoot: declared from its row in Bridges.table (HostEdges.h).
