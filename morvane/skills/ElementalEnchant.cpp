/*
 * Computes how much of a unit's fire, cold and lightning minimum and maximum comes from the
 * enchanting states' stat lists, and what is left of the unit's totals without it. AddFromStates
 * sums each stat over a fixed array of states, and OwnElementalDamage subtracts those sums from
 * the unit's own stats. All sums and differences are formed in 64 bits and clamped back to int32,
 * so large values pin at a bound instead of wrapping.
 */
#include "morvane/skills/ElementalEnchant.h"

#include <algorithm>
#include <climits>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"

namespace mrvn {
namespace {

constexpr int32_t kFireEnchantStates[] = {35, kStateAddedFireDamage};
constexpr int32_t kColdEnchantStates[] = {43, kStateAddedColdDamage};
constexpr int32_t kLightningEnchantStates[] = {46};

// Two lists each holding INT32_MAX sum to 2*INT32_MAX in 64 bits and come out as INT32_MAX, not as
// a negative wrap.
int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The two stats summed over the lists of the given states.
template <size_t N>
void AddFromStates(Unit* unit, const int32_t (&states)[N], int32_t minimumStat, int32_t maximumStat, int32_t* minimum,
                   int32_t* maximum) {
    int64_t low = 0, high = 0;
    for (int32_t state : states) {
        StatList* list = D2COMMON_GetStatListByState(unit, state);
        // A state the unit does not carry has no list and adds nothing to either sum.
        if (list == nullptr) continue;
        low += D2COMMON_GetStatListStat(list, minimumStat, 0);
        high += D2COMMON_GetStatListStat(list, maximumStat, 0);
    }
    *minimum = Saturate(low);
    *maximum = Saturate(high);
}

int32_t Less(Unit* unit, int32_t stat, int32_t amount) {
    // Widened before subtracting: a total of INT32_MIN less a positive amount would overflow
    // int32. The result can go negative when the lists hold more than the unit's total.
    return Saturate(int64_t{D2COMMON_GetUnitStat(unit, stat, 0)} - amount);
}

}   // namespace

ElementalRanges ElementalEnchantAmounts(Unit* unit) {
    ElementalRanges amounts;
    // A null unit leaves all six amounts at their zero defaults.
    if (unit == nullptr) return amounts;
    AddFromStates(unit, kFireEnchantStates, kStatFireMinimum, kStatFireMaximum, &amounts.fireMinimum,
                  &amounts.fireMaximum);
    AddFromStates(unit, kColdEnchantStates, kStatColdMinimum, kStatColdMaximum, &amounts.coldMinimum,
                  &amounts.coldMaximum);
    AddFromStates(unit, kLightningEnchantStates, kStatLightningMinimum, kStatLightningMaximum,
                  &amounts.lightningMinimum, &amounts.lightningMaximum);
    return amounts;
}

ElementalRanges OwnElementalDamage(Unit* unit) {
    ElementalRanges own;
    if (unit == nullptr) return own;
    const ElementalRanges lent = ElementalEnchantAmounts(unit);
    own.fireMinimum = Less(unit, kStatFireMinimum, lent.fireMinimum);
    own.fireMaximum = Less(unit, kStatFireMaximum, lent.fireMaximum);
    own.coldMinimum = Less(unit, kStatColdMinimum, lent.coldMinimum);
    own.coldMaximum = Less(unit, kStatColdMaximum, lent.coldMaximum);
    own.lightningMinimum = Less(unit, kStatLightningMinimum, lent.lightningMinimum);
    own.lightningMaximum = Less(unit, kStatLightningMaximum, lent.lightningMaximum);
    return own;
}

}   // namespace mrvn
