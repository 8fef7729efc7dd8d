// The mod's teleport rule: where a level allows teleporting, and the barrier
// objects (classes 613 to 615) that a teleport may not pass.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr int32_t kBarrierReach = 25;
inline constexpr uint8_t kTeleportBlockedColour = 1;

// Moves the caster to its skill's target point when the level's teleport
// mode allows it: 1 moved, 0 refused. A level that allows no teleport tells
// the player ("TeleportBlocked"). In mode 3 the barrier objects near the
// caster and the point are checked only when `checkSpecialObjects` is set.
int32_t CanTeleportTo(GameInstance* game, Unit* caster, int32_t unused1, int32_t unused2, int32_t checkSpecialObjects);

}   // namespace mrvn
