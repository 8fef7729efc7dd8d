// Arithmetic, geometry, the save checksum and the random sequences: pure
// functions, checked against tables of cases and against the formulas.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

TEST(GameHelpersMath, ScalePercent) {
    struct Case {
        int32_t value;
        uint32_t divisor;
        double factor;
        int32_t expected;
    };
    const Case cases[] = {
        {200, 100, 150.0, 300},
        {-200, 100, 150.0, -300},
        {7, 2, 1.0, 3},   // truncated toward zero
        {-7, 2, 1.0, -3},
        // A divisor of 0 divides by 1: 100 x 150 / 1 (not 150).
        {100, 0, 150.0, 15000},
        {1, 1, 3.0e9, 0x7FFFFFFF},             // above the int32 range
        {2147483647, 1, 1.0, 2147483647},      // exactly the bound is kept
        {-4, 0xFFFFFFFFu, 4294967295.0, -4},   // the divisor is unsigned: 4,294,967,295
        {2, 0xFFFFFFFFu, 1.0, 0},
        {-2, 1, 3.0e9, INT32_MIN},   // below the range: clamped, not undefined
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScalePercent(c.value, c.divisor, c.factor), c.expected)
            << c.value << " x " << c.factor << " / " << c.divisor;
}

TEST(GameHelpersMath, StepTowards) {
    struct Case {
        int32_t current, target;
        double divisor;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 10, 3.0, 4},  {10, 0, 3.0, 6},    {5, 7, 0.0, 7},   {5, 5, 2.0, 5}, {0, 10, 0.5, 10},   // never past it
        {0, 10, 1.0, 10}, {-10, 10, 4.0, -5}, {0, 1, 100.0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepTowards(c.current, c.target, c.divisor), c.expected)
            << c.current << " -> " << c.target << " / " << c.divisor;
}

TEST(GameHelpersMath, DistancesPointsAndBytes) {
    EXPECT_EQ(SquaredDistance(1, 2, 4, 6), 25);
    EXPECT_EQ(SquaredDistance(-3, 0, 3, 0), 36);
    EXPECT_EQ(GetByteOfInt(0x11223344, 0), 0x44);
    EXPECT_EQ(GetByteOfInt(0x11223344, 3), 0x11);

    int32_t x = -1, y = -1;
    GetPointAtDistance(10, 10, 10, 10, &x, &y, 5);   // no direction: nothing written
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    GetPointAtDistance(0, 0, 30, 40, &x, &y, 10);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 8);
    GetPointAtDistance(0, 0, -3, -4, &x, &y, 1);   // truncated toward zero
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(GameHelpersMath, PerpendicularLineStart) {
    struct Case {
        int32_t ax, ay, cx, cy, count;
        int32_t startX, startY, stepX, stepY;
    };
    const Case cases[] = {
        // d = (10, 0): step (0, -10) halved to (0, -1); 5 points centred on (0, 0).
        {10, 0, 0, 0, 5, 0, 2, 0, -1},
        // d = (1, 0): L = 1 < 4 so x4 = (4, 0), L = 16: not doubled; step (0, -4) -> (0, -1).
        {1, 0, 0, 0, 4, 0, 2, 0, -1},
        // d = (1, 1): L = 2 -> (4, 4), L = 32; step (4, -4) -> (2, -2) -> (1, -1).
        {101, 101, 100, 100, 3, 99, 101, 1, -1},
        // d = (0, 0): stays 0; step (0, 0); start is the centre.
        {7, 7, 7, 7, 6, 7, 7, 0, 0},
        // d = (-3, 0): L = 9 -> not below 4; below 16 -> (-6, 0); step (0, 6) -> (0, 3) -> (0, 1).
        {-3, 0, 0, 0, 3, 0, -1, 0, 1},
    };
    for (const Case& c : cases) {
        int32_t sx, sy, kx, ky;
        GetPerpendicularLineStart(c.ax, c.ay, c.cx, c.cy, &sx, &sy, &kx, &ky, c.count);
        EXPECT_EQ((std::array{sx, sy, kx, ky}), (std::array{c.startX, c.startY, c.stepX, c.stepY}))
            << "from (" << c.ax << "," << c.ay << ") around (" << c.cx << "," << c.cy << ")";
    }
}

TEST(GameHelpersMath, RectanglesOverlap) {
    struct Case {
        int32_t a1, a2, b1, b2, c1, c2, d1, d2;
        bool expected;
    };
    const Case cases[] = {
        {0, 10, 0, 10, 5, 15, 5, 15, true},
        // The first span's upper end is tested like any end: 10 lies in [10, 20).
        {0, 10, 0, 10, 10, 20, 0, 10, true},
        {10, 20, 0, 10, 0, 10, 0, 10, false},     // 10 is not in [0, 10), 20 neither
        {2, 3, 2, 3, 0, 10, 0, 10, true},         // inside
        {0, 100, 0, 100, 10, 20, 10, 20, true},   // covers
        {0, 10, 0, 10, 5, 15, 20, 30, false},     // x overlaps, y does not
    };
    // [0,10) against [-5,0): 0 is not inside [-5,0) and 10 is not; no cover: no overlap.
    EXPECT_FALSE(RectanglesOverlap(0, 10, 0, 10, -5, 0, 0, 10));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(RectanglesOverlap(c.a1, c.a2, c.b1, c.b2, c.c1, c.c2, c.d1, c.d2), c.expected) << "case " << i;
    }
}

TEST(GameHelpersMath, ChecksumRotatesAndSkipsItsOwnPlace) {
    EXPECT_EQ(ComputeBufferChecksum(nullptr, 10), 0u);
    EXPECT_EQ(ComputeBufferChecksum(reinterpret_cast<const uint8_t*>("x"), 0), 0u);
    const uint8_t one[] = {1, 2};
    EXPECT_EQ(ComputeBufferChecksum(one, 2), 4u);   // (0*2 + 1) * 2 + 2
    // The top bit comes round: 0x80000000 -> 1 + byte.
    std::vector<uint8_t> bytes(40, 0);
    bytes[0] = 1;
    // After the first byte the sum is 1; 31 more doublings put it at bit 31, the 33rd brings it to bit 0.
    EXPECT_EQ(ComputeBufferChecksum(bytes.data(), 32), 0x80000000u);
    EXPECT_EQ(ComputeBufferChecksum(bytes.data(), 33), 1u);
    // Positions 12 to 15 count as zero whatever they hold.
    std::vector<uint8_t> a(20, 7), b(20, 7);
    std::memset(&b[12], 0xEE, 4);
    EXPECT_EQ(ComputeBufferChecksum(a.data(), 20), ComputeBufferChecksum(b.data(), 20));
    b[16] = 8;
    EXPECT_NE(ComputeBufferChecksum(a.data(), 20), ComputeBufferChecksum(b.data(), 20));
}

TEST(GameHelpersMath, SequenceValues) {
    // counter = (v >> 20) + 1; low = ((v & 0xFFFFF) | counter << 20) * 0x6AC690C6.
    const uint32_t v = 0x00312345;
    const uint32_t counter = 4;
    const uint32_t low = ((v & 0xFFFFF) | (counter << 20)) * 0x6AC690C6u;
    EXPECT_EQ(NextSequenceValue(v), (low & 0xFFFFF) | (counter << 20));
    EXPECT_EQ(NextSequenceValue(0xFFF00000u) >> 20, 1u);   // the counter starts again
    EXPECT_EQ(NextSequenceValue(0xFFEFFFFFu) >> 20, 0xFFFu);
}

using GameHelpersRandom = testing::WorldTest;

TEST_F(GameHelpersRandom, NextUnitRandomFollowsTheMultiplyWithCarry) {
    Unit* wolf = world().AddMonster(1);
    wolf->seedLow = 0x12345678;
    wolf->seedHigh = 0x9ABCDEF0;
    const uint64_t product = 0x12345678ull * 0x6AC690C5ull;
    const uint32_t t = static_cast<uint32_t>(product);
    const uint32_t carry = t > 0x7FFFFFFFu - 0x9ABCDEF0u ? 1 : 0;
    const uint32_t expectedLow = 0x9ABCDEF0u + t;
    EXPECT_EQ(NextUnitRandom(wolf), expectedLow);
    EXPECT_EQ(wolf->seedLow, expectedLow);
    EXPECT_EQ(wolf->seedHigh, static_cast<uint32_t>(product >> 20) + carry);

    // A high word of zero never carries.
    wolf->seedLow = 0xFFFFFFFF;
    wolf->seedHigh = 0;
    NextUnitRandom(wolf);
    EXPECT_EQ(wolf->seedHigh, static_cast<uint32_t>((0xFFFFFFFFull * 0x6AC690C5ull) >> 20));
    EXPECT_EQ(NextUnitRandom(nullptr), 0u);
}

TEST_F(GameHelpersRandom, AnItemsLowWordIsWhereTheHostKeepsIt) {
    Unit* item = world().AddItem("key ");
    uint32_t* hostLow = world().Allocate<uint32_t>();
    *hostLow = 5;
    MRVN_STAND_IN(world(), D2COMMON_Ord10411, [&](Unit*) { return hostLow; });
    item->seedLow = 0xDEAD;
    item->seedHigh = 3;
    const uint32_t result = NextUnitRandom(item);
    EXPECT_EQ(result, 3u + 5u * 0x6AC690C5u);
    EXPECT_EQ(*hostLow, result);
    EXPECT_EQ(item->seedLow, 0xDEADu);   // unit +0x20 is not an item's seed
    EXPECT_EQ(item->seedHigh, static_cast<uint32_t>((5ull * 0x6AC690C5ull) >> 20));
}

TEST_F(GameHelpersRandom, SkillSeedStartsFromTypeAndIdThenSteps) {
    Unit* wolf = world().AddMonster(1);
    wolf->unitId = 0x12345678;
    AdvanceUnitSkillSeed(wolf);
    EXPECT_EQ(static_cast<uint32_t>(wolf->skillSeed), ((1u << 28) | 0x02345678u) & 0xFFFFF);
    const uint32_t first = static_cast<uint32_t>(wolf->skillSeed);
    AdvanceUnitSkillSeed(wolf);
    EXPECT_EQ(static_cast<uint32_t>(wolf->skillSeed), NextSequenceValue(first));
}

TEST_F(GameHelpersRandom, CastFramesCountTheBreakpointsReached) {
    Unit* sorceress = world().AddPlayer("Sorc", 1);
    const std::array<int32_t, 8> breakpoints = {7, 14, 22, 32, 48, 68, 99, 152};
    const std::pair<int32_t, int32_t> cases[] = {{0, 19}, {6, 19}, {7, 18}, {151, 12}, {152, 11}, {200, 11}};
    for (auto [rate, frames] : cases) {
        world().SetBaseStat(sorceress, 105, rate);
        EXPECT_EQ(GetCastFramesFromBreakpoints(sorceress, breakpoints, 19), frames) << "rate " << rate;
    }
}

}   // namespace
}   // namespace mrvn
