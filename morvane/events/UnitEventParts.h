// What the unit-event callbacks share: the edge that keeps exceptions out of
// the host, and the stat a packed key names.
#pragma once
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/HostRecords.h"

namespace mrvn::unit_events {

// The strength of a stat-driven event: the key's stat (high half) with its
// parameter (low half), read on the unit.
inline int32_t KeyStat(Unit* unit, uint32_t key) {
    return D2COMMON_Ord10910(unit, static_cast<int32_t>(key >> 16), static_cast<int32_t>(key & 0xFFFF));
}

}   // namespace mrvn::unit_events
