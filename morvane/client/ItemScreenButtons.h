// The mod's buttons on the host's item screens, drawn from the state the
// window procedure keeps: the equipment lock with its hover text, the ten
// stash tabs, and the trade screen's buy/sell button with its tooltip.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// At most this many characters (the end included) of the buy/sell tooltip.
inline constexpr size_t kBuySellTooltipChars = 128;

// The buttons of the open item screen; nothing without a local player with
// player data or when no item screen is open.
void DrawItemScreenButtons();

}   // namespace mrvn

// In place of the host's call at the item screens (stdcall with one value:
// not confirmed against the host): the buttons, then the host's routine with
// the same value, except while the belt panel is open with two rows or more,
// whose extra rows the belt drawing owns.
// DrawItemScreenButtons: declared from its row in Bridges.table (HostEdges.h).
