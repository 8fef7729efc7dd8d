// Charged skills that recharge: an item with a recharge rate (stat 422) keeps
// a timed event of kind 3 pending, and the mod's handler of that kind (entry 3
// of table T, morvane/binding/PatchOwnData.h; declared below) runs
// the host's own item rules first and then raises one charge of the item's
// charged skill (stat 204) and schedules the next event.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The item's next kind-3 event: the period is 2500 / rate frames, halved when
// the item's holder stands in a level with a town area, and the event comes
// one frame after it. 0 and nothing scheduled for a rate of 0 or less (a
// negative rate would schedule in the past), no game or no item; the pending
// kind-3 event's value when there is one. Otherwise the new event (null when
// the host gave none).
uint32_t ScheduleItemStatEvent(GameInstance* game, Unit* item);

// One recharge step: the first stat-204 entry of the item's list of flags 64
// is raised by one while its charges (value mod d) are below its maximum
// (value / d), d being stat 204's cost-record word +0x10, and a holding
// player's client is told; then the next event is scheduled. A d of 0 or
// less raises nothing. The result of the scheduling.
uint32_t RechargeItemChargedSkill(GameInstance* game, Unit* item);

}   // namespace mrvn

// The new call at D2Game+0xEABD, through its inbound bridge (the host's ebp the
// game, ebx the item; ecx and edx kept). Nothing is thrown.
// ScheduleItemStatEvent: declared from its bridge row in morvane/binding/Bridges.h.

// Entry 3 of table T: the item's timed event of kind 3 (recharge). The host
// calls it with the game and the item; stdcall, as the timed-event callbacks
// (not confirmed against the host). The table holds its edge,
// MrvnEdge_ItemTimedEventHandler. ItemTimedEventHandler: declared from its
// row in Bridges.table (HostEdges.h).
