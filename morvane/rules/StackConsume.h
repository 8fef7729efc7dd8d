// Taking one item from a stack before the host's item-giving routine
// (D2Game+0x6B070) gives the unit an item of a record in its place.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// An item with a quantity (stat 70) above 1 loses one (the unit's client, when
// it has one, is told the new quantity) and the host routine is handed no item
// instead of it; any other item is handed on as it is. When the host answers 0
// after the quantity was lowered, the quantity is put back and the client told
// again, so a failed exchange loses nothing. The host routine's answer.
int32_t ConsumeOneFromStackHook(GameInstance* game, Unit* unit, int32_t itemRecord, Unit* item);

}   // namespace mrvn
