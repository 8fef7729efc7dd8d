/*
 * Computes a skill's life cost as a percent share of current life with a floor, and checks whether
 * the caster can pay it.
 */
#include "morvane/skills/LifeCostRule.h"

#include <cmath>
#include <limits>

namespace mrvn {

int32_t SkillLifeCost(int32_t percentCalc, int32_t minimumCalc, int32_t life) noexcept {
    // A double holds the product of two int32 values exactly enough for trunc.
    const double share = std::trunc(static_cast<double>(percentCalc) / 100.0 * static_cast<double>(life));
    int32_t cost = 0;
    if (share >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        cost = std::numeric_limits<int32_t>::max();
    else if (share <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        cost = std::numeric_limits<int32_t>::min();
    else
        cost = static_cast<int32_t>(share);
    // With percent 10, life 250 and floor 30, the share is 25 and the cost is 30.
    return cost > minimumCalc ? cost : minimumCalc;
}

// A cost equal to life is refused.
bool LifeCostAllowed(int32_t cost, int32_t life) noexcept { return cost < life; }

}   // namespace mrvn
