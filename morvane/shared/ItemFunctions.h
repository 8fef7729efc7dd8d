// Item functions shared by the stat rules, the unit tick and the helpers.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// The body location an item is worn at, or 0 when it is not worn: only items
// in storage page 0, 1 or 255 count, and body locations 11 and 12 (the
// swapped weapon slots) do not. 0 for a null unit, a non-item or no item data.
int32_t GetActiveBodyLocation(Unit* item);

}   // namespace mrvn
