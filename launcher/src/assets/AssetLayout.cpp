/*
 * Searches for a perfect-hash layout for the embedded-file tables. Table sizes are powers of two,
 * starting from at least twice the path count and doubling. For each size, seeds are tried in
 * order until every path hashes to a slot no other path takes. The winning seed and size are then
 * recorded with a slot-to-index map.
 */
#include "launcher/src/assets/AssetLayout.h"

#include <limits>

#include "launcher/src/assets/AssetHash.h"

namespace mrvn::launcher {

std::variant<AssetLayout, std::string> FindAssetLayout(const std::vector<std::string>& paths) {
    // Each slot holds its path index as int16_t, with -1 meaning empty, so the count must fit
    // below 32768.
    if (paths.size() > std::size_t(std::numeric_limits<int16_t>::max()))
        return std::to_string(paths.size()) + " paths do not fit a table";
    // The smallest power of two of at least twice the count. For example, 5 paths give 10, which
    // rounds up to 16. No paths give 1.
    std::size_t first = 1;
    while (first < paths.size() * 2) first <<= 1;
    std::size_t slotCount = first;
    std::vector<char> used;
    // Starting at 16, this tries 16, 32, 64, 128 and 256 slots (growth 0 to 4), stopping early
    // past kLayoutMaxSlots.
    for (int growth = 0; growth <= kLayoutMaxGrowth && slotCount <= kLayoutMaxSlots; ++growth, slotCount <<= 1) {
        for (uint32_t seed = 0; seed < kLayoutSeedsPerSize; ++seed) {
            used.assign(slotCount, 0);
            bool clash = false;
            for (const auto& path : paths) {
                char& slot = used[AssetSlot(path, seed, slotCount)];
                if (slot) {
                    clash = true;
                    break;
                }
                slot = 1;
            }
            if (clash) continue;
            AssetLayout layout{seed, slotCount, std::vector<int16_t>(slotCount, -1)};
            for (std::size_t i = 0; i < paths.size(); ++i)
                layout.slots[AssetSlot(paths[i], seed, slotCount)] = int16_t(i);
            return layout;
        }
    }
    // The loop has already doubled past the last size it tried, so the halved value is that size.
    return "no table of " + std::to_string(first) + " to " + std::to_string(slotCount >> 1) +
           " slots gives each of the " + std::to_string(paths.size()) +
           " paths a slot of its own (is a path listed twice?)";
}

}   // namespace mrvn::launcher
