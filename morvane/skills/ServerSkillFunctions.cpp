#include "morvane/skills/ServerSkillFunctions.h"

namespace mrvn {

// A null game or caster is refused, as by every other skill function.
int32_t MRVN_FASTCALL SkillNoOp(GameInstance* game, Unit* caster, int32_t, int32_t) {
    return game != nullptr && caster != nullptr ? 1 : 0;
}

}   // namespace mrvn
