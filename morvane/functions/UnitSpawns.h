// Units the mod places itself: one creation path that adds the mod's rules
// (the hook that also replaces the host's unit creation at two calls), and
// placement at a point, at a checked point, near a point and at a level's
// preset. Every unit made here carries kUnitFlagsModCreated. Server thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Creates the unit in the room at (x, y): monsters through the host's monster
// spawn, strengthened by the game's party level bonus when their class is one
// of the special areas'; the special objects 574..583 through their own host
// routine (573 is refused); everything else through the host's unit creation,
// an item then placed on the ground (freed, and null, when that fails).
Unit* SpawnUnitHook(int32_t classId, int32_t mode, int32_t unitType, GameInstance* game, Room* room, int32_t x,
                    int32_t y);

// Creates the unit at (x, y) of the level, in mode 1 through SpawnUnitHook
// with `hook`, else through the host's unit creation; objects end in mode 0.
Unit* SpawnUnitAt(GameInstance* game, int32_t levelId, int32_t x, int32_t y, int32_t classId, int32_t unitType,
                  bool hook);

// A monster at the nearest free spot of (x, y) when the host's test of the
// point passes, or whatever it answers with `force` (which also selects the hook).
Unit* SpawnUnitAtCheckedPosition(GameInstance* game, int32_t levelId, int32_t x, int32_t y, int32_t classId,
                                 bool force);

// The unit at the nearest free point around (x, y) in the room (written back).
Unit* SpawnUnitNearPosition(GameInstance* game, Room* room, int32_t levelId, int32_t* x, int32_t* y, int32_t classId,
                            int32_t unitType, int32_t size, bool hook);

// An object at the level's numbered preset, moved by (dx, dy), at a free spot
// of its room with `freeSpot`; made through the hook.
Unit* SpawnUnitInLevel(GameInstance* game, int32_t levelId, int32_t preset, int32_t classId, uint8_t freeSpot,
                       int32_t dx, int32_t dy);

}   // namespace mrvn

// Entered from host code (the host's unit creation calls): nothing thrown.
// SpawnUnitHook: declared from its bridge row in morvane/binding/Bridges.h.
