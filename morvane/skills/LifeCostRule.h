// The life a skill costs: a share of the current life in percent with a
// floor, shared by the do function that charges it and the start function
// that refuses a cast the caster cannot pay.
#pragma once
#include <cstdint>

namespace mrvn {

// max(trunc(percentCalc / 100.0 x life), minimumCalc); a share that does not
// fit int32 is clamped to its bounds.
int32_t SkillLifeCost(int32_t percentCalc, int32_t minimumCalc, int32_t life) noexcept;

// A cost is paid only while the caster keeps some life afterwards.
bool LifeCostAllowed(int32_t cost, int32_t life) noexcept;

}   // namespace mrvn
