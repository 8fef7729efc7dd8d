// Item rules the game server asks at patched calls: the skill an item uses,
// the dungeon key, the count item generation rolls by item level, the cap on a
// stat added by an item's use, and how a picked-up stack is matched.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kAddedStatCap = 512000;

// The skill an item uses: portal items "rid " and "rtp " with a use function
// above 2 give their record's skill; tomes (type 18) and scrolls (type 22)
// the skill of their tome-and-scroll entry. Only items in the inventory, the
// belt or the cube; -1 otherwise.
int32_t GetItemUseSkill(Unit* item);
// 3 to 6 by item level (85 and above always 6), 4 for jewels (type 58), 3
// for a null item or one without item data.
// RollCountByItemLevel: declared from its row in Bridges.table (HostEdges.h).
// The host's stat addition with the value capped at 512,000.
// CapAddedStat: declared from its row in Bridges.table (HostEdges.h).
// The host's item-type test, with the item's own type put in for the stack
// types (22, 118..124, 199, 207, 227).
// CheckStackItemType: declared from its row in Bridges.table (HostEdges.h).
// Whether an item type is one of the stack types above.
bool IsStackMatchedItemType(int32_t itemType);
// The first item in the player's inventory a picked-up stack can join: its
// own type (a scroll's read as a tome's, 22 as 18), refused by neither
// D2Common ordinal 10020 nor the host's pairing test, and not full (stat 70
// below ordinal 10463). The room left in it goes to `room` when that is not
// null. Null when the picked-up item is not of a stack type or none fits.
Unit* FindStackTargetInInventory(Unit* item, Unit* player, int32_t* room);
// 1 when the player carries a dungeon key ("rkey") in the inventory or the
// cube, else the host's own key test with the same values.
int32_t HasKeyItemOrOriginal(Unit* player, uint32_t value);

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. GetItemUseSkill (the item in esi),
// HasKeyItemOrOriginal (the player in eax, one stack value) and
// FindStackTargetInInventory (the item in eax, the player and the room's
// address on the stack) come through their inbound bridges. The other three are called straight from
// the host's code, stdcall (not confirmed against the host):
// RollCountByItemLevel removes its one value, because the caller pushes the
// item right before the call and nothing after it pops it;
// CapAddedStat keeps the convention of the stat-add export it replaces;
// CheckStackItemType removes its two values.
// GetItemUseSkill, HasKeyItemOrOriginal: declared from their bridge rows in morvane/binding/Bridges.h.
// RollCountByItemLevel, CapAddedStat, CheckStackItemType: declared from their rows in Bridges.table (HostEdges.h).
// FindStackTargetInInventory: declared from its bridge row in morvane/binding/Bridges.h.
