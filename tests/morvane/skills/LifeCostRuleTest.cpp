// The life a skill costs and whether the caster can pay it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "morvane/skills/LifeCostRule.h"

namespace mrvn {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(LifeCostRuleTest, CostIsTheTruncatedShareWithItsFloor) {
    struct Case {
        int32_t percent, minimum, life, cost;
    } const cases[] = {
        {0, 15, 400, 15},           // no share still charges the floor
        {10, 15, 400, 40},          // the share above the floor
        {10, 50, 400, 50},          // the floor above the share
        {33, 0, 7, 2},              // 2.31 truncated
        {99, 0, 1, 0},              // 0.99 truncated, not rounded
        {-15, -5, 10, -1},          // -1.5 truncates towards zero
        {kMax, 0, 1000, kMax},      // a share past int32 is clamped, not wrapped
        {kMin, -7, 1000, -7},       // clamped to the lowest, then the floor
        {kMin, kMin, 1000, kMin},   // the lowest share and floor stay representable
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkillLifeCost(c.percent, c.minimum, c.life), c.cost)
            << c.percent << "% of " << c.life << " with floor " << c.minimum;
}

TEST(LifeCostRuleTest, CostMustLeaveSomeLife) {
    struct Case {
        int32_t cost, life;
        bool allowed;
    } const cases[] = {
        {39, 40, true}, {40, 40, false}, {41, 40, false}, {0, 0, false}, {kMax, kMax, false}, {kMin, 1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(LifeCostAllowed(c.cost, c.life), c.allowed) << c.cost << " of " << c.life;
}

}   // namespace
}   // namespace mrvn
