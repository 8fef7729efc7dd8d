// The personal stash pages: the visible stash grid shows one page of ten, the
// others lie in the larger store grid of the same inventory, each page at its
// own origin there. Switching a page moves the shown page's items into the
// store and the new page's items out of it; no item is ever lost or doubled.
#pragma once
#include <cstdint>
#include <optional>

#include "morvane/binding/records/Forward.h"

namespace mrvn {

inline constexpr int32_t kStashPages = 10;         // 0..9 kept, 1..10 shown and sent
inline constexpr int32_t kStashPageGrid = 12;      // the visible page (storage page 4)
inline constexpr int32_t kStashStoreGrid = 10;     // the store (storage page 5)
inline constexpr uint8_t kStashPageStorage = 4;    // item data +0x45 of an item on the visible page
inline constexpr uint8_t kStashStoreStorage = 5;   // and of an item in the store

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

// The page a store position belongs to: (x / w) x n + y / h, a non-positive
// coordinate's part counting 0, clamped to 0..9. The same formula gives the
// strip below a column's last page row to a page of the next column, so an
// item there comes out when that page is shown. 0 when the layouts give no
// pages (see GetStashPageOrigin).
int32_t GetStashPageAtPosition(int32_t x, int32_t y);

// Moves the visible page's items into the store at the page's origin (page
// 10 and above counts as 9, below 0 as 0): each at its own cell there, else
// anywhere in the store. All or nothing: when one item fits nowhere every
// item moved goes back to its visible cell and the result is 0. Sets the
// packed flag (player data +0x1C8); 0 without player data or inventory, with
// the flag already set, when the page has no origin, or when the page holds
// more items than one switch moves.
int32_t PackStashPage(Unit* player, int32_t page);

// Moves the store's items of the page into the visible grid: each at its
// cell there, else anywhere in the visible grid, else anywhere in the store,
// else back at the store cell it came from. With `needsPacked` the packed
// flag must be set and is cleared. 0 without player data or inventory, when
// the flag is needed and clear, when the page has no origin, or when the page
// holds more items than one switch moves.
int32_t UnpackStashPage(Unit* player, int32_t page, int32_t needsPacked);

// Switches to page 1..10 (below 1 counts as 1, above 10 as 10; the current
// page does nothing): packs the current page, keeps the new one in player
// data +0x1B4 and unpacks it. Only a switch that happened is announced: the
// server (clientSide 0) sets +0x1B8 and sends StashPageMsg to the player's
// client; the client sends StashPageAck and keeps the page in
// gCurrentStashPage. A refused switch moves, changes and sends nothing.
void SetStashPage(Unit* player, int32_t page, int32_t clientSide);

// The client's reset: page 0 becomes current and is unpacked without the
// packed flag.
void ResetStashPage(Unit* player);

}   // namespace mrvn
