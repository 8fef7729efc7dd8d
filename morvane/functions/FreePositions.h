// Free spots near a point: the host's own search in a room, the collision
// test of a footprint, and the breadth-first search over a grid of points
// 4 units apart. Server thread only; none of them allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// What IsPositionBlocked answers for a point that lies in no room: every
// collision bit, as the host treats the space outside its rooms.
inline constexpr int32_t kBlockedOutsideRooms = 0xFFFF;

// The host's free spot near (x, y) for a footprint of `size`. 1 when it
// found one inside a room's rectangle: the point and its room are written
// back. 0 leaves all three as they were.
int32_t FindFreePositionInRoom(Room** room, int32_t* x, int32_t* y, int32_t size);

// 0 when the footprint at (x, y) is free under the mask, else the host's
// collision answer. The room is looked up again from the one given and
// written back; a point in no room is blocked (kBlockedOutsideRooms) and
// changes nothing. With `shift`, a free point moves by (-2, -2) and the room
// follows it when the moved point lies in one.
int32_t IsPositionBlocked(Room** room, int32_t* x, int32_t* y, int32_t size, uint32_t mask, bool shift);

// The nearest free point (by IsPositionBlocked) among the points 4 units
// apart around (x, y), breadth first in four directions, at most `radius`
// (capped at 10) steps away on each axis. 1 when found: the point (shifted
// when `shift` is set) and its room are written back. 0 leaves them as they were.
int32_t FindNearestFreePosition(Room** room, int32_t* x, int32_t* y, int32_t size, uint32_t mask, int32_t radius,
                                bool shift);

}   // namespace mrvn
