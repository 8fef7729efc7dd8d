// What each hireling class may equip and in which body slots, and the
// hireling's equipment after one host routine of the game server.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// 0 when the hireling's class may not equip the item; otherwise the host's
// own check (D2Common ordinal 10244) with all six values. Items of types 37,
// 16, 3, 19 and 15 always go to the host's check.
// CanHirelingEquipItem: declared from its row in Bridges.table (HostEdges.h).
// 1 for classes 560 and 561 in slot 4, 271 in slot 0 and 359 in slots 1 and 3;
// otherwise 1 only when the record's first word is 0 and its second the slot.
// IsHirelingBodySlotAllowed: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. CanHirelingEquipItem replaces calls
// of the stdcall D2Common ordinal 10244 (six values, removed) and
// IsHirelingBodySlotAllowed is a new stdcall call after three pushes (record,
// slot, class; removed); a failure gives 0. RefreshAfterGameCallC16ED comes
// through its inbound bridge (the game in ebx, the player in esi, one stack
// value): the host routine the call reached before (D2Game+0xBCC60) with the
// same values, then, when it answered non-zero, the player's hireling drops
// its equipment; the host routine's answer.
// CanHirelingEquipItem, IsHirelingBodySlotAllowed: declared from their rows in Bridges.table (HostEdges.h).
// RefreshAfterGameCallC16ED: declared from its bridge row in morvane/binding/Bridges.h.
