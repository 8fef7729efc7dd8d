// Item rules the host asks through patched calls: the graphic frame of items
// with a chosen look, the item kinds two hirelings and one host check accept,
// hireling acts, the item record of an unknown code, and inventory grid kinds.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kItemLooks = 21;

// n - 1 for a look 1..21, else 0.
int32_t GetItemFrameIndex(int32_t look);
// For an item with a look (stat 477 above 0), the frame of that look in the
// item record's graphic (+0x142 when `alternate`, else +0x141); every other
// case the host's D2Common ordinal 10893 with the same values.
// GetItemGraphicFrame: declared from its row in Bridges.table (HostEdges.h).
// Hireling 271 takes item types 5 and 6, hireling 359 types 2 and 70.
int32_t CheckSpecialItemRule271Or359(Unit* monster, Unit* item);
int32_t IsItemOfTypes4To41(Unit* item);
int32_t GetHirelingAct(int32_t hirelingClass);
// The host's record of the code, or of "ram " for a code it does not know.
// GetItemRecordByCodeOrRam: declared from its row in Bridges.table (HostEdges.h).
// D2Common ordinal 10890 only when ordinal 10225 answers 0 (else 0).
// ConditionalOrd10890Hook: declared from its row in Bridges.table (HostEdges.h).
// The inventory grid kind of a unit (-1 when it has none).
int32_t GetUnitGridKind(Unit* unit, int32_t kind, int32_t flag);

inline constexpr int32_t kStashStoreGridKind = 5;
// One placement of an item at a position of an inventory grid, where the
// host's stash placements call D2COMMON_CanPlaceItemAt. In the stash store
// (grid code 10, or 10 past the first half of the host's layout table) with
// grid kind 5: without a game (the client) anywhere in the store; with a game
// at (x, y) moved by the origin of the item's page (item data +0x44), by
// D2COMMON_Off218A0 with grid kind 7; 0 for a page without origin or no item.
// Every other grid or kind goes to the host's routine with the same values.
// PlaceItemOnStashPageHook: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The direct hooks replace calls of
// stdcall D2Common exports (ordinals 10893 and 10890, GetItemRecordByCode)
// and keep their convention; the rest come through their inbound bridges.
// GetItemGraphicFrame: declared from its row in Bridges.table (HostEdges.h).
// The hireling in ebp and the item as the first stack value; the second stack
// value is not read (not confirmed against the host).
// CheckSpecialItemRule271Or359, IsItemOfTypes4To41, GetHirelingAct: declared from their bridge rows in
// morvane/binding/Bridges.h.
// GetItemRecordByCodeOrRam, ConditionalOrd10890Hook: declared from their rows in Bridges.table (HostEdges.h).
// GetUnitGridKind: declared from its bridge row in morvane/binding/Bridges.h.
// The seven stack values of the host's placement call (stdcall, as the sites
// push them; not confirmed against the host), the sixth not read here.
// PlaceItemOnStashPageHook: declared from its row in Bridges.table (HostEdges.h).
