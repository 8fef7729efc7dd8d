// A unit's elemental damage without what enchanting states lend it: the
// stats of the state lists that carry an enchant (fire from states 35 and 16,
// cold from 43 and 188, lightning from 46) are counted out of the unit's own
// fire, cold and lightning ranges. The server's elemental burst and the
// client's description of it read the same amounts.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

struct ElementalRanges {
    int32_t fireMinimum = 0, fireMaximum = 0;
    int32_t coldMinimum = 0, coldMaximum = 0;
    int32_t lightningMinimum = 0, lightningMaximum = 0;
};

// What the enchanting states' lists hold of the six stats (a state without a
// list adds nothing); sums saturate to the int32 range.
ElementalRanges ElementalEnchantAmounts(Unit* unit);

// The unit's fire, cold and lightning stats less those amounts (saturated);
// all 0 for a null unit.
ElementalRanges OwnElementalDamage(Unit* unit);

}   // namespace mrvn
