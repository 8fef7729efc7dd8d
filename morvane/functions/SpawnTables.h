// Spawn tables: the monster classes a level's record lists for the game's
// difficulty, with the classes the mod never spawns this way blanked out, and
// a random usable class from such a table. Server thread only.
#pragma once
#include <array>
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr int16_t kNoSpawnEntry = -1;
using SpawnTable = std::array<int16_t, kLevelMonsterSlots>;

// Copies the level's list for the game's difficulty (normal, or every other
// difficulty), writing kNoSpawnEntry for a class without a monster record,
// with record byte +0x2C or +0x2D set, with record field +0x20 other than -1,
// or in header set 2. A null game or level gives a table with no usable entry.
void FillSpawnTable(GameInstance* game, const LevelRecord* level, SpawnTable& table);

bool HasUsableSpawnEntry(const SpawnTable& table);

// Fills the table from random levels of header set 3 until one gives a usable
// entry (true), or every one of them has given none (false).
bool FillSpawnTableFromRandomLevel(GameInstance* game, SpawnTable& table);

// A usable entry drawn at random (rand() mod 25 until one is usable), or -1
// without drawing when the table has none.
int32_t PickRandomTableValue(const SpawnTable& table);

}   // namespace mrvn
