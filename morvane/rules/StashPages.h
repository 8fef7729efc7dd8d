// The personal stash pages: the visible stash grid shows one page of ten, the
// others lie in the larger store grid of the same inventory, each page at its
// own origin there.
#pragma once
#include <cstdint>
#include <optional>

namespace mrvn {

inline constexpr int32_t kStashPages = 10;
inline constexpr int32_t kStashPageGrid = 12;    // the visible page (storage page 4)
inline constexpr int32_t kStashStoreGrid = 10;   // the store (storage page 5)

struct StashPageOrigin {
    int32_t x, y;
    bool operator==(const StashPageOrigin&) const = default;
};

// The origin of page 0..9 in the store, from the host's layouts of the page
// grid (w x h) and the store (W x H): n = H / h - 1 pages per store column,
// page p at (p / n x w, p mod n x h); none for a page outside 0..9, a page
// beyond the store, a size of 0, a store shorter than two page heights, or
// layouts the host's table does not hold.
std::optional<StashPageOrigin> GetStashPageOrigin(int32_t page);

}   // namespace mrvn
