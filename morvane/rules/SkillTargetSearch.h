// A skill's search for a target around a point: the preferred unit when the
// sweep meets it, else the nearest unit with a path.
#pragma once
#include <climits>
#include <cstdint>
#include <type_traits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The sweep's context: the mod's own record on the searcher's stack, which
// the host only hands to the callback.
struct TargetSearch {
    Unit* nearest;
    int32_t smallestDistance;
    Unit* preferred;
    int32_t preferredId;
    int32_t preferredIdAgain;
};

inline constexpr uint32_t kTargetSearchFilter = 0xA783;

// The search radius: the unit's reach (ordinal 11133), +3 for a monster
// owner, + half the reach + 2 for a player owner, +2 for any other or none.
int32_t TargetSearchRadius(Unit* unit);
Unit* SkillTargetSearch(uint32_t flags, int32_t preferredId, GameInstance* game, Unit* unit, int32_t x, int32_t y);

}   // namespace mrvn

// Entered from host code through the inbound bridge (values in row order: eax
// the flags, ecx the preferred id, edi and edx not read, then game, unit, x,
// y); nothing thrown.
// SkillTargetSearchHook: declared from its bridge row in morvane/binding/Bridges.h.

extern "C" {
// The sweep's per-unit callback: always 1 (the sweep goes on).
// PickNearestTargetCallback: declared from its row in Bridges.table (HostEdges.h).
}
