// Timed events of units on the host's event wheel.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/ids/TimedEventKinds.h"

namespace mrvn {

inline constexpr int32_t kRunEventNow = -1;

// Queues an event of `type` (below 16) for `frame` on the game's wheel; a
// frame not after the game's runs next frame, and kRunEventNow runs it at once
// through the host. A state's end event (kTimedEventStateEnd, value 1 the
// state, no callback) replaces the unit's earlier one for the same state. Returns the queued event, or null.
TimedEvent* ScheduleUnitEvent(GameInstance* game, Unit* unit, int32_t type, int32_t frame, TimedEventCallback* callback,
                              int32_t value1, int32_t value2);
// Takes every pending event of the kind off the unit through the host.
void RemoveTimedEventsOfKind(GameInstance* game, Unit* unit, int16_t kind);

}   // namespace mrvn
