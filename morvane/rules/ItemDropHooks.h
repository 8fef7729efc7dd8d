// Items the host drops, at three of its calls of the drop-by-code routine and
// at its treasure-class item creation: the stacked runes of the rune town,
// the socket-filler property, and loot allocation (an item reserved for one
// nearby player until its release event). Server thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// How long a dropped item stays reserved for its player, in frames.
inline constexpr uint32_t kLootAllocationFrames = 250;
// The candidate set of one allocation: at most this many players.
inline constexpr int kLootCandidateSlots = 128;

}   // namespace mrvn

// Entered from host code through their inbound bridges; each value is one
// 32-bit word in the row's order and what throws ends at the edge. The two drop hooks
// take (item level, code, unit, game, quality, last value) and answer the item.
extern "C" {
// ConvertDropToStackCode, CreateDropItemHook: declared from their bridge rows in morvane/binding/Bridges.h.
// (unit, game, item record index, quality, value, flags) -> the item or 0.
// CreateDropAtUnit: declared from its bridge row in morvane/binding/Bridges.h.
}

// ReleaseLootAllocation, the allocation's timed event (kind 7: the game and
// the item; the values are 0): declared from its entry row in Bridges.table
// (HostEdges.h); the event holds its edge.
