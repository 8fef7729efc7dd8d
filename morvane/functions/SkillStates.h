// Skill states on targets: the per-unit callback of area sweeps, auras,
// stacking timed effects, the setup of a summoned unit, and the halving of
// negative resistances against monsters that resist fully.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Resistance stats whose negative values are halved against full resistance.
inline constexpr int32_t kHalvedResistStats[] = {36, 37, 39, 41, 43, 45};

// A negative change to one of the six resistances is halved against a
// monster that has 100 or more of it (unless the host's ordinal 11104 marks
// the monster); every other value, target and stat is returned unchanged.
int32_t HalveNegativeResistHook(int32_t value, int32_t statId, Unit* target);

}  // namespace mrvn

// Entered from host code (value in ebx, stat in edi, target in esi): nothing thrown.
extern "C" uint32_t MRVN_STDCALL HalveNegativeResistHook(uint32_t value, uint32_t statId, uint32_t target) noexcept;
