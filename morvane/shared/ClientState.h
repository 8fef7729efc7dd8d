// State of the game client that the start-up resets and the interface keeps.
#pragma once
#include <cstdint>

namespace mrvn {

// The client's currently shown personal stash page (0-based).
extern int32_t gCurrentStashPage;

// The earliest tick count (milliseconds, 64-bit so it never wraps) at which
// the store may be refreshed again, by the trade screen's button or the hotkey.
extern uint64_t gBuySellNextClick;

}   // namespace mrvn
