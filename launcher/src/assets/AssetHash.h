#pragma once
// The hash of the embedded-file tables. The build tool that writes the tables
// and the program that reads them must agree on it, so it lives here alone.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mrvn::launcher {

// FNV-1a started from a seed, then a finaliser. Without the finaliser the
// low bits of the result (those that pick a slot) depend only on the low bits
// of the seed, so a small table has no more layouts than slots to try.
inline uint32_t AssetHash(std::string_view text, uint32_t seed) {
    uint32_t h = 2166136261u ^ seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// `slotCount` is a power of two.
inline std::size_t AssetSlot(std::string_view text, uint32_t seed, std::size_t slotCount) {
    return AssetHash(text, seed) & (slotCount - 1);
}

}   // namespace mrvn::launcher
