// Loot allocation on the game server: which dropped items take part in it,
// and the mark that tells the host an item is allocated to another player.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The flag-word bit the host reads as "allocated to another player". Set
// with OR: an add would carry into the next bit when it is already set.
inline constexpr uint32_t kAllocatedToOtherFlag = 0x10000000;

// 1 when the item takes part in loot allocation, 0 when it is excluded:
// null; record bytes +0x12A or +0x143 set; keys ("key "), "cm*", jewels and
// the two quivers; stacked runes of the first twenty ("r0?s", "r1?s") and
// stacked gems ("g??s"); item types 50, 45, 10, 12 and 56 unless set or unique.
int32_t IsItemLootAllocated(Unit* item);
// The flag word with the allocated-to-other bit set when the item is
// allocated to a player other than the record's player. The record is read
// as a client record, by its player at +0x174 (not confirmed against the host).
uint32_t MarkAllocationFlags(ClientRecord* record, Unit* item, uint32_t flags);

}   // namespace mrvn

// Entered from host code through its inbound bridge (the record in ebx, the
// item in esi, three stack values, the last the flag word); nothing thrown.
// Answers as the host routine at D2Game+0x8D3D0 with the same values, the
// flag word possibly marked.
// MarkItemAllocatedToOther: declared from its bridge row in morvane/binding/Bridges.h.
