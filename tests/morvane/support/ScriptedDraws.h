// Draws of the process-wide random sequence, or of a unit's own sequence
// (NextUnitRandom), scripted: a test names what its next draws must satisfy
// and the sequence is seeded so that they do.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/Random.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn::testing {

using DrawTest = std::function<bool(uint32_t)>;

inline DrawTest Mod(uint32_t n, uint32_t value) {
    return [=](uint32_t d) { return d % n == value; };
}
inline DrawTest ModBelow(uint32_t n, uint32_t bound) {
    return [=](uint32_t d) { return d % n < bound; };
}
inline DrawTest ModAtLeast(uint32_t n, uint32_t bound) {
    return [=](uint32_t d) { return d % n >= bound; };
}
// The draw taken as a signed 32-bit value: its remainder by n (0 or below for a negative draw).
inline DrawTest SignedMod(int32_t n, int32_t value) {
    return [=](uint32_t d) { return static_cast<int32_t>(d) % n == value; };
}
inline DrawTest AnyDraw() {
    return [](uint32_t) { return true; };
}

// Seeds the process-wide sequence so that its next draws pass the tests, in
// order; throws when no seed below five million does.
inline void ScriptRand(const std::vector<DrawTest>& tests) {
    for (uint32_t seed = 1; seed < 5'000'000; ++seed) {
        SeedRandom(seed);
        bool all = true;
        for (const DrawTest& test : tests)
            if (!test(static_cast<uint32_t>(NextRandom()))) {
                all = false;
                break;
            }
        if (all) {
            SeedRandom(seed);
            return;
        }
    }
    throw std::logic_error("no seed gives those draws");
}

// Seeds the unit's own sequence (not an item's) so that its next draws pass
// the tests, in order; throws when no seed below five million does.
inline void ScriptUnitDraws(Unit* unit, const std::vector<DrawTest>& tests) {
    alignas(4) uint8_t bytes[kUnitSize] = {};
    Unit* scratch = reinterpret_cast<Unit*>(bytes);
    scratch->type = kUnitMonster;
    for (uint32_t low = 1; low < 5'000'000; ++low) {
        scratch->seedLow = low;
        scratch->seedHigh = 0x2545;
        bool all = true;
        for (const DrawTest& test : tests)
            if (!test(NextUnitRandom(scratch))) {
                all = false;
                break;
            }
        if (all) {
            unit->seedLow = low;
            unit->seedHigh = 0x2545;
            return;
        }
    }
    throw std::logic_error("no unit seed gives those draws");
}

}   // namespace mrvn::testing
