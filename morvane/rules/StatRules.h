// The mod's stat rules: three stats of its own, the evaluation of stat ops,
// the rules applied when the host sets or adds a stat, the walks over a
// unit's attached stat lists, and a unit's link into its room.
//
// The host reaches the hooks below through patched calls: the functions in
// the global namespace at the end are its entries (through inbound bridges
// where the host's registers need it); each catches at its edge.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Deeper op evaluations count as 0: a cycle in the op tables ends there.
inline constexpr int kStatOpDepth = 16;

// ---- evaluation ------------------------------------------------------------------
// The host's stat read, with stats 183, 184 and 478 computed by the mod.
int32_t GetStatValueOverride(StatList* list, uint32_t key, ItemStatCostRecord* record);
// The value of the key with its stat's ops applied (0 for a null list or an
// unknown stat).
int32_t GetStatWithOps(StatList* list, uint32_t key);
// Entry n of the host's listed-stat table, read on the unit and shown by its kind.
int32_t GetListedStatValue(int32_t n, Unit* unit);

// ---- arithmetic (64-bit intermediates, saturated to 32 bits) ------------------------
int32_t SaturatedInt32(int64_t value);
int32_t TruncatedInt32(double value);   // toward zero; NaN gives 0
int32_t FiveSixths(int32_t value);      // positive values stay at least 1

// ---- stat lists and rooms --------------------------------------------------------------
StatList* FindStatListForFlags(StatList* list, uint32_t flags);
// The node of the unit's lists for the key that the source unit put there
// (the search of FindStatListNodeByKey below, for one source).
StatList* FindStatListNodeFor(Unit* unit, uint32_t key, Unit* source);
bool LinkUnitIntoRoom(Unit* unit, Room* room);

}   // namespace mrvn

// ---- entries from host code -----------------------------------------------------------
// Through inbound bridges: stdcall, one 4-byte value per value of the bridge's row.
// GetStatValueOverride, GetListedStatValue, SetStatWithSourceSkill, ForwardStatListCall, FindStatListForFlags,
// LinkUnitIntoRoomHook: declared from their bridge rows in morvane/binding/Bridges.h.

// Direct hooks (OnStatValueSetHook, FindStatListNodeByKey, the stat-set and
// state-list hooks): their hook rows in Bridges.table declare them (generated
// Bridges.h), each in the convention of the host routine whose calls it takes
// over; the host enters their edges.
