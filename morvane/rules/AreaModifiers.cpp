// Area-modifier look-ups; see AreaModifiers.h.
#include "morvane/rules/AreaModifiers.h"

#include <algorithm>

namespace mrvn {

int32_t FindAreaModifier(const GameInstance* game, int32_t kind) {
    if (game == nullptr) return -1;
    // The count lives in the game record beside the table; never past the table.
    const int32_t count = std::clamp<int32_t>(game->modifierCountC, 0, kAreaModifierSlotsC);
    for (int32_t i = 0; i < count; ++i)
        if (game->modifiersC[i].kind == kind) return i;
    return -1;
}

int32_t GetAreaModifierParam(const GameInstance* game, int32_t kind) {
    const int32_t index = FindAreaModifier(game, kind);
    return index < 0 ? 0 : game->modifiersC[index].value;
}

}   // namespace mrvn
