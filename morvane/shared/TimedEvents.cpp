/*
 * Schedules and removes per-unit timed events on the game's event wheel. ScheduleUnitEvent checks
 * the type and runs immediate events through the host at once. Otherwise it moves the frame
 * forward when needed, clears an earlier matching state end, gets an event record from the host,
 * fills it and links it into the wheel slot picked by bucket kind and frame.
 * RemoveTimedEventsOfKind walks a unit's own event list and hands each match to the host remover.
 */
#include "morvane/shared/TimedEvents.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"

namespace mrvn {

namespace {

constexpr int32_t kEventTypeCount = 16;

// Slot of a frame: the remainder towards the lower slot, negative frames included.
int32_t WheelSlot(int32_t frame) {
    // The C++ remainder keeps the sign of frame, so frame -1 gives -1 here and slot
    // kEventWheelSlots - 1 after the correction.
    const int32_t slot = frame % kEventWheelSlots;
    return slot < 0 ? slot + kEventWheelSlots : slot;
}

void TakeOffEarlierStateEnd(GameInstance* game, Unit* unit, int32_t state) {
    for (TimedEvent* event = unit->timedEvents; event != nullptr; event = event->next)
        if (event->kind == kTimedEventStateEnd && event->parameter1 == state && event->callback == nullptr) {
            event->flags &= ~1u;
            MrvnOut_D2GAME_RemoveTimedEvent(event, game);
            return;
        }
}

void PutOnWheel(GameInstance* game, TimedEvent* event) {
    auto* table = static_cast<uint8_t*>(game->eventTable);
    // Without the host's event table the event stays filled but unlinked.
    if (table == nullptr) return;
    const uint32_t* buckets = CellTarget<uint32_t>(D2GAME_OffFA3DC);
    const uint32_t bucket = buckets[event->bucketKind];
    // Each bucket owns a block of kEventWheelSlots consecutive slots, so the index is the bucket
    // times the slot count plus the frame's slot.
    const uint32_t index = bucket * kEventWheelSlots + static_cast<uint32_t>(WheelSlot(event->frame));
    auto** head = reinterpret_cast<TimedEvent**>(table + kEventWheelHeadAt + index * 4);
    auto** first = reinterpret_cast<TimedEvent**>(table + kEventWheelFirstAt + index * 4);
    event->wheelPrevious = nullptr;
    // Pushes at the head of the slot's chain; the first pointer is set only when the chain was
    // empty, so it keeps the earliest event added, which ends up at the tail.
    event->wheelNext = *head;
    if (*head != nullptr) (*head)->wheelPrevious = event;
    *head = event;
    if (*first == nullptr) *first = event;
}

}   // namespace

TimedEvent* ScheduleUnitEvent(GameInstance* game, Unit* unit, int32_t type, int32_t frame, TimedEventCallback* callback,
                              int32_t value1, int32_t value2) {
    if (game == nullptr || type < 0 || type >= kEventTypeCount) return nullptr;
    // Runs the event at once through the host and returns null, since no record is kept.
    if (frame == kRunEventNow) {
        MrvnOut_D2GAME_Off8E810(unit, static_cast<uint32_t>(type), game, 0, static_cast<uint32_t>(value1),
                                static_cast<uint32_t>(value2));
        return nullptr;
    }
    // Compared as unsigned: with game frame 100, a requested frame of 90 or 100 becomes 101.
    if (static_cast<uint32_t>(frame) <= game->frame) frame = static_cast<int32_t>(game->frame + 1);
    if (type == kTimedEventAnimationEnd && unit != nullptr && unit->type == kUnitMonster &&
        D2COMMON_GetUnitState(unit, kStateUninterruptible) != 0)
        D2GAME_OffE2240(unit, 0);
    // Only callback-less state ends with a nonzero state are deduplicated: the first pending one
    // for the same state is taken off before the new one is added.
    if (type == kTimedEventStateEnd && callback == nullptr && value1 != 0 && unit != nullptr)
        TakeOffEarlierStateEnd(game, unit, value1);
    // The host supplies the record; if it gives none, nothing is scheduled.
    auto* event = reinterpret_cast<TimedEvent*>(static_cast<uintptr_t>(MrvnOut_D2GAME_Off8E680(game, unit)));
    if (event == nullptr) return nullptr;
    event->kind = static_cast<int16_t>(type);
    event->frame = frame;
    event->parameter1 = value1;
    event->parameter2 = value2;
    event->callback = callback;
    PutOnWheel(game, event);
    return event;
}

void RemoveTimedEventsOfKind(GameInstance* game, Unit* unit, int16_t kind) {
    if (game == nullptr || unit == nullptr) return;
    for (TimedEvent* event = unit->timedEvents; event != nullptr;) {
        TimedEvent* next = event->next;   // read before the host unlinks and frees it
        if (event->kind == kind) MrvnOut_D2GAME_RemoveTimedEvent(event, game);
        event = next;
    }
}

}   // namespace mrvn
