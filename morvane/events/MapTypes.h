// The game's map type (game +0x1DF4) and the bits of its event state (game
// +0x2628) by type. Only what the transmutation recipes and the preset hook
// use is here so far; the map events add their types and bits beside these.
#pragma once
#include <cstdint>

namespace mrvn {

// No map opened yet: a game starts with type 0.
inline constexpr int32_t kMapTypeNone = 0;

// Type 40: the guardians' portals, opened by a transmutation recipe, which
// starts the event state at 1 and owns its bits 0x2 to 0x10.
inline constexpr int32_t kMapTypeGuardianPortals = 40;
inline constexpr int32_t kGuardianEventStarted = 1;
inline constexpr int32_t kGuardianPortalLevel133 = 0x2;
inline constexpr int32_t kGuardianPortalLevel134 = 0x4;
inline constexpr int32_t kGuardianPortalLevel135 = 0x8;
inline constexpr int32_t kGuardianPortalsAllOpen = 0x10;

// Type 41: the guardians 704, 705 and 709 of level 185, each placed at most
// once by the preset hook, which sets its bit when it places one.
inline constexpr int32_t kMapTypeLevel185Guardians = 41;
inline constexpr int32_t kGuardian704Placed = 0x2;
inline constexpr int32_t kGuardian705Placed = 0x4;
inline constexpr int32_t kGuardian709Placed = 0x8;

}   // namespace mrvn
