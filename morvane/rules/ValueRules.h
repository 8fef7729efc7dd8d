// Values of the common module that the mod scales: by a unit's stat 357 for
// kind 3, and (for the host's level routine) in map levels and the levels of
// a game's corrupted zone.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kScaledValueKind = 3;

// Kind 3 with a non-zero stat 357: D2COMMON_ScaleValue(that stat, 100, value);
// every other case the host routine of the site (D2COMMON_Off4F870 for the
// first, D2COMMON_Off6AB20 for the second) with the unit, kind and value.
int32_t ScaleByValueScaleStatCommon(Unit* unit, int32_t kind, int32_t value);
int32_t ScaleByValueScaleStatCommon2(Unit* unit, int32_t kind, int32_t value);

inline constexpr int32_t kCorruptedZoneLevelValue = 85;
inline constexpr int32_t kAreaModifierLevelBonus = 1;   // the table-C kind added in map levels

// v = D2Common ordinal 10894 with the three values; in a map level v plus the
// game's area modifier of kind 1 (v without a game); in a level of the
// group of the game's corrupted zone 85; else v.
int32_t AdjustValueForMapLevels(int32_t level, int32_t x, int32_t y, GameInstance* game);

}   // namespace mrvn

// Entered from host code through their inbound bridges, nothing thrown. The
// scaling: unit in eax, kind in ecx, value in esi; the last two values are the
// host's and not read.
// ScaleByValueScaleStatCommon, ScaleByValueScaleStatCommon2: declared from their bridge rows in
// morvane/binding/Bridges.h. The level routine's three stack values (the level first, then x and y: not confirmed
// against the host) and the game in edi. AdjustValueForMapLevels: declared from its bridge row in
// morvane/binding/Bridges.h.
