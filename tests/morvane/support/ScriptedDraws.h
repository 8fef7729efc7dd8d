// Draws of the process-wide random sequence, scripted: a test names what its
// next draws must satisfy and the sequence is seeded so that they do.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "morvane/core/Random.h"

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

}   // namespace mrvn::testing
