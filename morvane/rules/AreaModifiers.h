// The area modifiers of a game (its table C, filled once per game by a map
// item): look-ups by kind.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// The index of the first table-C entry of the kind, or -1 (also for no game).
// The count is read as at most the table's 24 entries.
int32_t FindAreaModifier(const GameInstance* game, int32_t kind);
// The value of that entry, or 0 when there is none.
int32_t GetAreaModifierParam(const GameInstance* game, int32_t kind);

}   // namespace mrvn
