// Small server operations on units: the update mark, taking a unit out of
// the game, the unit a path now runs into, the monster drop roll, Sign.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint8_t kRemoveUnitMessage = 0x0A;
inline constexpr uint32_t kRemoveUnitMessageSize = 6;

// Marks the unit for the host's next update with a code and another unit.
void MarkUnitForUpdate(Unit* unit, int16_t code, Unit* other);

// Tells every client of the game that the unit is gone, then the host takes
// it out of the game and FREES it at once: a caller walking a chain of units
// reads the next unit before removing this one. 0 for a null game or unit.
int32_t RemoveUnitFromGame(GameInstance* game, Unit* unit);

// The unit's path is aimed again; the unit it now targets, or null when that
// is the unit itself or there is none.
Unit* MoveUnitAndFindBlocker(GameInstance* game, Unit* unit);

// The host's drop roll for a monster that still stands in a room.
void RunMonsterDropRoll(MonsterDropRequest* request, GameInstance* game);

constexpr int32_t Sign(int32_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

}   // namespace mrvn

// Entered from host code (the drop roll's patched call): nothing thrown.
// RunMonsterDropRoll: declared from its bridge row in morvane/binding/Bridges.h.
