// The mod's allocation of the host's unit, player-data and item-data records,
// at the sizes the mod's appended fields need. The host frees them as before.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Where every allocation of these records is tagged as coming from.
inline constexpr const char kRecordAllocationSource[] = "Morvane\\functions\\D2CommonFunctions";
inline constexpr int32_t kUnitRecordLine = 16;
inline constexpr int32_t kMonsterDataLine = 20;
inline constexpr int32_t kPlayerDataLine = 71;
inline constexpr int32_t kItemDataLine = 124;

// A cleared unit of the type from the pool (a monster with its cleared
// monster data). The process ends (FatalError) when the pool gives nothing.
Unit* AllocateUnitRecord(void* pool, int32_t type);
// The unit's player data with its six sub-records. A null unit, a unit that
// already has type data, or a pool that gives nothing ends the process.
PlayerData* AllocatePlayerData(Unit* unit);
// The item data of an item (null for any other unit); a pool that gives
// nothing ends the process.
ItemData* AllocateItemData(void* pool, Unit* unit);

// The player data's +0x2C mask: 1 << i for the first entry equal to 1 of the
// host's table (i below 5), else 0.
uint32_t PlayerAllocationMask();

}   // namespace mrvn

// Entered from host code (the three routines replaced whole, through their
// inbound bridges): nothing thrown; the failures end the process.
// AllocateUnitRecord, AllocatePlayerData, AllocateItemData: declared from their bridge rows in
// morvane/binding/Bridges.h.
