// The server's skill functions: own entries of the host's skill do and start
// tables (SkillFunction: game and caster in ecx and edx, skill id and level on
// the stack).
#pragma once
#include <cstdint>

#include "morvane/binding/records/Forward.h"

namespace mrvn {

// Does nothing and reports that the skill acted; shared by a do and a start entry.
int32_t MRVN_FASTCALL SkillNoOp(GameInstance* game, Unit* caster, int32_t skill, int32_t level) noexcept;

}   // namespace mrvn
