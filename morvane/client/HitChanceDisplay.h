// The hit chance the client shows for the monster class it displays.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The local player's chance in percent to hit the shown monster class with
// the attack rating, at that class's level for the difficulty; 0 for a
// difficulty outside 0..2, a class without a record or no local player.
// ShowHitChanceClient: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw; stdcall with the rating as its one
// value, which is not confirmed against the host.
// ShowHitChanceClient: declared from its row in Bridges.table (HostEdges.h).
