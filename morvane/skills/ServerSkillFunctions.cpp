#include "morvane/skills/ServerSkillFunctions.h"

namespace mrvn {

int32_t MRVN_FASTCALL SkillNoOp(GameInstance*, Unit*, int32_t, int32_t) noexcept { return 1; }

}   // namespace mrvn
