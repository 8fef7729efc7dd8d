// The belt: what the host's belt record and grid say of the local player's
// belt, and the belt panel drawn in place of the host's belt drawing (the
// slots' pictures, the hovered slot and the keys of the first row).
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kBeltColumns = 4;
inline constexpr int32_t kBeltMaxRows = 4;
inline constexpr int32_t kBeltSlots = kBeltColumns * kBeltMaxRows;
inline constexpr int32_t kBeltCellSize = 31;   // the step between slots, both ways

// The belt a player wears: its row count (the belt type's slot count / 4,
// held to 0..4), the left and top of its first slot, and the item of each
// of the 16 slots (null for an empty slot, and for every slot past the
// host's grid).
struct BeltView {
    int32_t rows = 0;
    int32_t left = 0, top = 0;
    Unit* items[kBeltSlots] = {};
};
// The player's belt; a player without a belt has the layout of belt type 2.
BeltView ReadBelt(Unit* player);

// The row count of the belt the belt panel drew last; 0 before it ran and
// while there is no player. With the belt panel open and two rows or more,
// the belt drawing owns the extra rows (the item-screen buttons read it).
extern int32_t gBeltRowMode;

// The belt panel of the local player, in font 1: the first row always, the
// others while the belt panel is open. Slot (column c, row r) is a 31-pixel
// cell at (left + 31c, top - 31r): rows are stacked upward.
// DrawBeltPanel: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. It takes the place of the host's
// belt drawing (stdcall without values: not confirmed against the host).
// DrawBeltPanel: declared from its row in Bridges.table (HostEdges.h).
