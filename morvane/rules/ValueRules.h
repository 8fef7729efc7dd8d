// Values of the common module that the mod scales: by a unit's stat 357 for
// kind 3, and (for the host's level routine) in map levels and the levels of
// a game's corrupted zone.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kStatValueScale = 357;
inline constexpr int32_t kScaledValueKind = 3;

// Kind 3 with a non-zero stat 357: D2COMMON_ScaleValue(that stat, 100, value);
// every other case the host routine of the site (D2COMMON_Off4F870 for the
// first, D2COMMON_Off6AB20 for the second) with the unit, kind and value.
int32_t ScaleByStat357Common(Unit* unit, int32_t kind, int32_t value);
int32_t ScaleByStat357Common2(Unit* unit, int32_t kind, int32_t value);

}  // namespace mrvn

// Entered from host code through their inbound bridges (unit in eax, kind in
// ecx, value in esi; the last two values are the host's and not read),
// nothing thrown.
extern "C" uint32_t MRVN_STDCALL ScaleByStat357Common(uint32_t unit, uint32_t kind, uint32_t value, uint32_t,
                                                      uint32_t) noexcept;
extern "C" uint32_t MRVN_STDCALL ScaleByStat357Common2(uint32_t unit, uint32_t kind, uint32_t value, uint32_t,
                                                       uint32_t) noexcept;
