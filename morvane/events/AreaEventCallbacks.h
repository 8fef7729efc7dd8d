// The area callbacks that run unit events on the units a sweep hits: an area
// event hit runs the life fraction and bleeding wound events, a weapon area
// hit the caster's own hit events. Each gets the sweep's record and one unit,
// returns 1 to go on, runs per unit swept and allocates nothing.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The keys of the two unit events an area event hit runs (stats 136 and 135).
inline constexpr uint32_t kLifeFractionKey = 0x880000;
inline constexpr uint32_t kBleedingWoundKey = 0x870000;
// The host's unit-event entries whose events a weapon area hit does not run,
// (it leaves out the area damage skill's events as well).
inline constexpr uint32_t kWeaponHitExcludedEntries[] = {8, 9, 14, 19, 28, 32};

}   // namespace mrvn

// AreaEventHitCallback (handed to the host's sweep as its edge),
// AreaWeaponHitCallback: declared from their rows in Bridges.table (HostEdges.h).
