// Shrine effects the mod replaces in the host's shrine table: ten shrines
// whose effect the players standing near the user share, and the gem shrine.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"

namespace mrvn {

// Squared distance below which another player shares a shrine's effect
// (about 21.2 map units).
inline constexpr int64_t kShrineShareSquaredDistance = 450;

// The user's own effect through the host routine of the entry, then the same
// routine once for every other player in the game's slots whose path lies
// within the sharing distance, each set into the context for its call. The
// context names the user again on every way out. A null context or user does
// nothing. The three differ only in the host routine they wrap.
// ShareShrineEffect, ShareShrineEffectEntry7, ShareShrineEffectEntry14: declared from their rows in Bridges.table
// (HostEdges.h).

// The gem shrine: upgrades the first gem of the user's inventory that has an
// upgrade (the host's walks for selectors 20 then 127, one taken from a
// stack); with nothing upgraded, a chipped gem of one of six colours by the
// user's seed and, 2 times in 5,000, the user's name announced to every
// client in the game. The second value is not read.
// GemShrine: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
