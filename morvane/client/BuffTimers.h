// The timed effects running on the local player, drawn as a row of small
// skill icons above the bottom-left of the screen.
#pragma once
#include <cstdint>

namespace mrvn {

// How many timers the list holds: the row's icon count.
int32_t BuffTimerCount() noexcept;

}   // namespace mrvn
