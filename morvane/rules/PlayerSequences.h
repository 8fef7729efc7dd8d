// The mod's own player skill sequences for sequence kinds 23, 18 and 6: one
// table per kind, fourteen records alike (every class plays the same frames),
// handed to the host in place of its own sequence record.
#pragma once
#include <array>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int kSequenceRecordsPerTable = 14;
using SequenceTable = std::array<SequenceRecord, kSequenceRecordsPerTable>;

// The table of a sequence kind (23, 18 or 6), or null for any other kind.
const SequenceTable* PlayerSequenceTable(int32_t kind);

// For a player with an active skill whose sequence kind has an own table, the
// record of that table at the host's sequence index (0..13; any other index
// falls back); 0 when the kind is below 1; every other case the host's own
// record (D2COMMON_Off2E840).
const SequenceRecord* GetPlayerSequenceRecord(Unit* unit);

}   // namespace mrvn

// Entered from host code through its inbound bridge (the unit in eax), nothing thrown.
// GetPlayerSequenceRecord: declared from its bridge row in morvane/binding/Bridges.h.
