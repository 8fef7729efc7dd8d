#pragma once
// Where each path of an embedded-file table goes: the build tool searches a
// table size and a seed that give every path a slot of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace mrvn::launcher {

struct AssetLayout {
    uint32_t seed = 0;
    std::size_t slotCount = 0;    // a power of two
    std::vector<int16_t> slots;   // slot -> index into the paths, -1 when empty
};

// The search is bounded: kLayoutSeedsPerSize seeds for each table size from
// twice the path count (rounded up to a power of two), doubled up to
// kLayoutMaxGrowth times and never past kLayoutMaxSlots. An error text when
// no layout is found within that (two equal paths can never be placed).
inline constexpr uint32_t kLayoutSeedsPerSize = 4096;
inline constexpr int kLayoutMaxGrowth = 4;
inline constexpr std::size_t kLayoutMaxSlots = std::size_t(1) << 16;

std::variant<AssetLayout, std::string> FindAssetLayout(const std::vector<std::string>& paths);

}   // namespace mrvn::launcher
