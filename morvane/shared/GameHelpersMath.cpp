// Integer and geometric arithmetic, the save checksum and the per-unit random sequences.
#include <cmath>
#include <cstdlib>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

// An n outside 0..3 gives 0 instead of a shift by 32 or more, which is undefined; for example
// 0x12345678 with n 1 gives 0x56.
uint8_t GetByteOfInt(uint32_t value, int n) { return n < 0 || n > 3 ? 0 : static_cast<uint8_t>(value >> (8 * n)); }

// A divisor of 0 counts as 1, and results above the int32 range clamp to its maximum. The
// conversion truncates toward zero: value 7, factor 50 and divisor 100 give 3.5, which becomes 3.
int32_t ScalePercent(int32_t value, uint32_t divisor, double factor) {
    const double quotient = static_cast<double>(value) * factor / static_cast<double>(divisor == 0 ? 1u : divisor);
    if (quotient > 2147483647.0) return 0x7FFFFFFF;
    // Below the int32 range (or NaN) the conversion is undefined: clamp instead.
    if (!(quotient >= -2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(quotient);
}

// Moves a divisor-th of the gap, rounded up: current 0, target 10 and divisor 3 give ceil(3.33) =
// 4. When the rounded step is not smaller than the gap, the target itself comes back; for example
// a gap of 2 with divisor 1.5 rounds the step up to 2.
int32_t StepTowards(int32_t current, int32_t target, double divisor) {
    if (divisor == 0.0 || current == target) return target;
    const double gap = std::fabs(static_cast<double>(target) - static_cast<double>(current));
    const double step = std::ceil(gap / divisor);
    if (!(step < gap)) return target;   // never past the target
    const int32_t whole = static_cast<int32_t>(step);
    return current < target ? current + whole : current - whole;
}

// Both differences are taken in uint32, so subtracting and squaring wrap rather than overflow as
// signed values.
int32_t SquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t dx = static_cast<uint32_t>(x1) - static_cast<uint32_t>(x2);
    const uint32_t dy = static_cast<uint32_t>(y1) - static_cast<uint32_t>(y2);
    return static_cast<int32_t>(dx * dx + dy * dy);   // 32-bit wrap, as the host computes it
}

// The length is the squared distance read unsigned, so it matches SquaredDistance. Coincident
// points or a null output leave *x and *y untouched; from (0,0) toward (3,4), distance 10 gives
// (6,8).
void GetPointAtDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* x, int32_t* y, int32_t distance) {
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    const double d = std::sqrt(static_cast<double>(static_cast<uint32_t>(SquaredDistance(x1, y1, x2, y2))));
    if (d == 0.0 || x == nullptr || y == nullptr) return;
    *x = static_cast<int32_t>(dx * distance / d + x1);
    *y = static_cast<int32_t>(dy * distance / d + y1);
}

// Lays count steps across the line from A to C, centred on C. Very short vectors are scaled up
// first (by 4 when the squared length is under 4, then by 2 when under 16), so the halving below
// has a direction to keep.
void GetPerpendicularLineStart(int32_t ax, int32_t ay, int32_t cx, int32_t cy, int32_t* startX, int32_t* startY,
                               int32_t* stepX, int32_t* stepY, int32_t count) {
    // Lengths in 64 bits: far-apart points must not overflow the squares.
    int64_t dx = static_cast<int64_t>(ax) - cx, dy = static_cast<int64_t>(ay) - cy;
    int64_t length = dx * dx + dy * dy;
    if (length < 4) {
        dx *= 4;
        dy *= 4;
        length = dx * dx + dy * dy;
    }
    if (length < 16) {
        dx *= 2;
        dy *= 2;
    }
    // The perpendicular (dy, -dx) is halved, with truncation, until its squared length is at most
    // 3, so each step moves at most one unit per axis. For A(10,0) and C(0,0), sy goes -10, -5,
    // -2, -1.
    int64_t sx = dy, sy = -dx;
    while (sx * sx + sy * sy > 3) {
        sx /= 2;
        sy /= 2;
    }
    if (stepX) *stepX = static_cast<int32_t>(sx);
    if (stepY) *stepY = static_cast<int32_t>(sy);
    // C minus half of count steps: with a step of (0,-1) and count 4, the start is (0,2). Equal A
    // and C give zero steps and start at C.
    if (startX) *startX = static_cast<int32_t>(cx - (sx * count) / 2);
    if (startY) *startY = static_cast<int32_t>(cy - (sy * count) / 2);
}

namespace {
// [lo1, hi1) against [lo2, hi2): an end inside the other span, or covering it.
bool SpanOverlaps(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) {
    // For example, [5,8) against [0,10) overlaps because its low end lies inside, and [0,20)
    // against [5,10) overlaps because it covers the span.
    const bool lowInside = lo1 >= lo2 && lo1 < hi2;
    const bool highInside = hi1 >= lo2 && hi1 < hi2;
    const bool covers = lo1 <= lo2 && hi1 >= hi2;
    return lowInside || highInside || covers;
}
}   // namespace

// a and c are the spans on the first axis and b and d those on the second; both axes must overlap.
bool RectanglesOverlap(int32_t a1, int32_t a2, int32_t b1, int32_t b2, int32_t c1, int32_t c2, int32_t d1, int32_t d2) {
    return SpanOverlaps(a1, a2, c1, c2) && SpanOverlaps(b1, b2, d1, d2);
}

// One frame comes off the base for each breakpoint that the faster cast rate reaches, whatever the
// order: breakpoints {9,20,37}, rate 25 and base 15 give 13. A null unit uses rate 0.
int32_t GetCastFramesFromBreakpoints(Unit* unit, std::span<const int32_t> breakpoints, int32_t baseFrames) {
    const int32_t rate = unit == nullptr ? 0 : D2COMMON_GetUnitStat(unit, kStatFasterCastRate, 0);
    int32_t reached = 0;
    for (int32_t breakpoint : breakpoints)
        if (rate >= breakpoint) ++reached;
    return baseFrames - reached;
}

// Each byte doubles the sum, feeds its top bit back in at the bottom and adds the byte. Bytes 12
// to 15 are read as zero, so the sum can be taken over a buffer that already holds the checksum; a
// null buffer gives 0.
uint32_t ComputeBufferChecksum(const uint8_t* bytes, uint32_t count) {
    if (bytes == nullptr) return 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t b = (i >= 12 && i <= 15) ? 0 : bytes[i];   // the stored checksum's own place
        sum = b + (sum >> 31) + 2 * sum;
    }
    return sum;
}

// A direct pass-through to the host's routine through the outbound bridge.
uint32_t SeedRandomBelow(uint32_t* seedPair, uint32_t bound) {
    return MrvnOut_D2GAME_SeedRandomPercent(seedPair, bound);
}

// Items keep the low word where D2COMMON_Ord10411 points, other units in seedLow; the high word is
// always seedHigh. The new low word is high plus the low 32 bits of low times k, and the new high
// word is the product shifted right by 20, plus the carry. A null unit or item pointer gives 0 and
// changes nothing.
uint32_t NextUnitRandom(Unit* unit) {
    constexpr uint64_t k = 0x6AC690C5;
    if (unit == nullptr) return 0;
    uint32_t* low = &unit->seedLow;
    if (unit->type == kUnitItem) {
        low = D2COMMON_Ord10411(unit);
        if (low == nullptr) return 0;
    }
    const uint32_t high = unit->seedHigh;
    const uint64_t product = static_cast<uint64_t>(*low) * k;
    const uint32_t t = static_cast<uint32_t>(product);
    const uint32_t carry = (high != 0 && t > 0x7FFFFFFFu - high) ? 1 : 0;
    const uint32_t newLow = high + t;
    const uint32_t newHigh = static_cast<uint32_t>(product >> 20) + carry;
    *low = newLow;
    unit->seedHigh = newHigh;
    return newLow;
}

// The top 12 bits count up, going from 0xFFF back to 1; the low 20 bits are those of the whole
// word times 0x6AC690C6. For example, 0 gives 0x00100000.
uint32_t NextSequenceValue(uint32_t value) {
    const uint32_t counter = value >= 0xFFF00000u ? 1 : (value >> 20) + 1;
    const uint32_t low = ((value & 0xFFFFF) | (counter << 20)) * 0x6AC690C6u;
    return (low & 0xFFFFF) | (counter << 20);
}

// A zero seed is set rather than advanced: the final 20-bit mask drops the type bits, so only the
// id's low 20 bits remain. If those are zero, the seed stays 0 and the next call sets it again.
void AdvanceUnitSkillSeed(Unit* unit) {
    if (unit == nullptr) return;
    const uint32_t value = static_cast<uint32_t>(unit->skillSeed);
    if (value == 0) {
        const uint32_t start =
            ((static_cast<uint32_t>(unit->type) << 28) | (static_cast<uint32_t>(unit->unitId) & 0x0FFFFFFF)) & 0xFFFFF;
        unit->skillSeed = static_cast<int32_t>(start);
        return;
    }
    unit->skillSeed = static_cast<int32_t>(NextSequenceValue(value));
}

}   // namespace mrvn
