// The number texts of the skill descriptions' damage lines, as wide text: a
// value below 10000 in decimal, a larger one in thousands followed by "K", a
// range as the minimum, "-" and the maximum. Built in a fixed buffer (the
// descriptions are drawn every frame): nothing goes to the heap.
#pragma once
#include <cstdint>

#include "morvane/core/WideText.h"

namespace mrvn {

// The widest number is "-2147483648" (any negative value is below 10000), so
// two of them and the dash, with the terminator, fit in 24 units.
inline constexpr size_t kRangeTextCapacity = 24;
using RangeText = WideText<kRangeTextCapacity>;

void AppendDash(WideTextBuilder& text);
void AppendThousandsSuffix(WideTextBuilder& text);

void AppendNumberText(WideTextBuilder& text, int32_t value);
void AppendRangeText(WideTextBuilder& text, int32_t minimum, int32_t maximum);

}   // namespace mrvn
