// Map events: before the host fills a room with its monsters, a map level may
// spawn its event's monster or object near the room's centre and announce it,
// the special areas place their stage objects and guardians, and fixed safe
// rectangles stay free of monsters. Also the finale of the type-16 event and
// the delayed, strengthened monster the death drops schedule. Server thread.
#pragma once
#include <cstdint>
#include <type_traits>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The level's reference count for its progress (200 for most levels).
int32_t GetLevelProgressBase(int32_t levelId);
// The host's counter of the level's monster region x 100 / the base, in
// integer division; 0 without a region record or for a level outside the array.
int32_t GetLevelProgressPercent(GameInstance* game, int32_t levelId);

// A rectangle kept free of monsters, bounds inclusive.
struct SafeRectangle {
    int32_t x1, x2, y1, y2;
};
// Whether the room's rectangle (origin +0x4C/+0x50, size +0x54/+0x58) meets it:
// a bound of the safe range inside the room's [origin, origin + size), or the
// safe range covering the room's, on both axes.
bool RoomOverlapsSafeRectangle(const Room* room, const SafeRectangle& safe);

// The map events' pass over a room, then the host's population of it unless
// an event fired there or the room meets a safe rectangle. The host routine's
// result when it ran, else 0.
// PopulateRoomWithMapEvents: declared from its row in Bridges.table (HostEdges.h).

// Ends the type-16 event once: state 50, the act's message, the sound to the
// level's players, and the pack monsters among the monster bucket heads removed.
void CompleteTaintedEvent(GameInstance* game, int32_t levelId);

// The localized text of the key, in code page 1252, to every player in colour 1.
void AnnounceMapEvent(GameInstance* game, const char* key);

}   // namespace mrvn

extern "C" {
// Entered from host code (the room population call) through its edge: stdcall.
// PopulateRoomWithMapEvents: declared from its row in Bridges.table (HostEdges.h).

// A timed event (kind 7) on a dying boss: a strengthened monster at a free
// spot of its room; up to 50 attempts, silently nothing otherwise.
// SpawnDelayedEventMonster: declared from its row in Bridges.table (HostEdges.h).
}
