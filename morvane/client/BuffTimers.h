// The timed effects running on the local player, drawn as a row of small
// skill icons above the bottom-left of the screen: a darkening that grows as
// an effect runs out, the seconds left and bars for effects with a count.
//
// The server's timer messages write the list, the client tick counts it down
// and empties it, and the window thread draws it. One small lock guards the
// fixed array; it is never held across a call into the host (drawing copies
// the list first), and nothing here allocates.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

// One timer per tracked state, in the layout the host's interface code uses.
struct BuffTimer {
    int32_t stateId;
    int32_t skillId;
    int32_t skillLevel;
    int32_t total;       // frames (25 a second) the shading is measured against
    int32_t remaining;   // counted down for types 1-3 while above 1
    int32_t valueA;      // the count the bars show (0: no bar)
    int32_t valueB;      // the count's maximum (0: no bar)
    int32_t iconFrame;   // fixed when the timer is made
    int32_t type;        // 0 none, 1-3 timed, 4 a value shown as it stands
};
static_assert(sizeof(BuffTimer) == 36);
static_assert(offsetof(BuffTimer, total) == 0x0C && offsetof(BuffTimer, remaining) == 0x10);
static_assert(offsetof(BuffTimer, iconFrame) == 0x1C && offsetof(BuffTimer, type) == 0x20);

// Each tracked state has at most one timer, so the list never holds more.
inline constexpr size_t kMaxBuffTimers = 36;
inline constexpr int32_t kBuffTimerTypeValue = 4;

bool IsTrackedBuffState(int32_t stateId) noexcept;

// Adds or renews the timer of a state; untracked states are ignored. The
// duration is held at 0..INT32_MAX.
void SetBuffTimer(int32_t stateId, int32_t skillId, int32_t skillLevel, uint32_t duration, int32_t valueA,
                  int32_t valueB, int32_t timerType) noexcept;
// Removes the first timer of the state; later icons move one place left.
void RemoveBuffTimer(int32_t stateId) noexcept;
void ClearBuffTimers() noexcept;
// One client tick: types 1-3 above 1 lose one frame.
void CountDownBuffTimers() noexcept;
// How many timers the list holds: the row's icon count.
int32_t BuffTimerCount() noexcept;
// A consistent copy of the list, in creation order; the number copied.
size_t CopyBuffTimers(BuffTimer (&out)[kMaxBuffTimers]) noexcept;

// Draws the row (once a frame, from the view overlays): skipped while the
// screen is shifted to either side, UI state 33 is open or the list is empty.
void DrawBuffTimerIcons() noexcept;

}   // namespace mrvn
