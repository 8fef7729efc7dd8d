// Item-property function 25: a bonus to one skill drawn by the item's seed
// from a fixed list, and a skill-with-level stat whose level falls as the
// skill's required level rises.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"

namespace mrvn {

// The level packed into stat 200's parameter holds 6 bits.
inline constexpr int32_t kPackedSkillLevelMin = 1;
inline constexpr int32_t kPackedSkillLevelMax = 63;

// Draws skill s from class skill list 8 by the item's seed, then puts stat 107
// (parameter s, the property's parameter) and stat 200 (parameter s * 64 +
// level, the property's minimum, scaled to 67 % when the skill record's
// field +0x190 is positive) through the host's property routine. The level
// is the property's maximum lowered by (required level - 6) / 6, held to
// 1..63. The first call's result; 0 for a null property, with no draw, and 0
// when the rule fails.
// RandomSkillProperty: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
