#include "morvane/client/BuffTimers.h"

namespace mrvn {

// The list of timers is not kept yet, so the row is empty.
int32_t BuffTimerCount() noexcept { return 0; }

}   // namespace mrvn
