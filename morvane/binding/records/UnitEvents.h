// The host's timed events (unit +0xDC) and unit-event nodes (unit +0x90).
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The host's timed event, on the game's event wheel and in its unit's list.
#define MRVN_TIMED_EVENT_ROWS(X)        \
    X(kind, 0x00, int16_t)              \
    X(flags, 0x02, uint16_t)            \
    X(frame, 0x04, int32_t)             \
    X(bucketKind, 0x10, int32_t)        \
    X(parameter1, 0x14, int32_t)        \
    X(parameter2, 0x18, int32_t)        \
    X(wheelPrevious, 0x1C, TimedEvent*) \
    X(wheelNext, 0x20, TimedEvent*)     \
    X(next, 0x24, TimedEvent*)          \
    X(callback, 0x2C, TimedEventCallback*)
MRVN_HOST_VIEW(TimedEvent, MRVN_TIMED_EVENT_ROWS)

// The game's event wheel (game +0xB8): 64 frame slots per bucket; each slot
// has its head and its first-event pointer.
inline constexpr int32_t kEventWheelSlots = 64;
inline constexpr uint32_t kEventWheelFirstAt = 0x4;
inline constexpr uint32_t kEventWheelHeadAt = 0x504;

inline constexpr uint16_t kEventNodeRunning = 0x1;
inline constexpr uint16_t kEventNodeRemoveAfterRun = 0x2;

// The key is a packed stat key (or a skill id) and is read as unsigned.
#define MRVN_EVENT_NODE_ROWS(X)           \
    X(type, 0x00, uint16_t)               \
    X(flags, 0x02, uint16_t)              \
    X(keepAfterRun, 0x04, int32_t)        \
    X(key, 0x0C, uint32_t)                \
    X(value, 0x10, int32_t)               \
    X(callback, 0x14, UnitEventFunction*) \
    X(previous, 0x18, EventNode*)         \
    X(next, 0x1C, EventNode*)
MRVN_HOST_VIEW(EventNode, MRVN_EVENT_NODE_ROWS)

}   // namespace mrvn
