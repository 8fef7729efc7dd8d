// Three slots of the host's server table of per-unit functions: the per-frame
// update of each player unit (pet upkeep, stat 184 shown on worn items and the
// damage meter, each once a second, and the follow-up of channelled skills at
// the player's cast rate), the aura refresh, and a filter that lets only
// players through to the host. (The slot of item-granted skills is with its
// twin in morvane/events/UnitSkillEvents.h.)
//
// The host calls each slot fastcall: the first two values in ecx and edx, the
// rest on the stack, removed by the callee. The per-frame update runs every
// frame for every player and allocates nothing. Nothing is thrown into the host.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kFramesPerSecond = 25;
// A meter that counted no damage for this many frames starts again.
inline constexpr int32_t kMeterIdleFrames = 125;

// The damage meter's switch on the server (what the client asks for with its
// settings push): on starts the count at 1 unless it runs already, off stops it.
void SwitchDamageMeter(PlayerData* data, bool on);

// The slot at D2Game+0xFBB80: the host value D2GAME_Off79B10 with the same
// values first, its result handed back; then this frame's steps.
// UpdatePlayerUnit: declared from its row in Bridges.table (HostEdges.h).

// The slot at D2Game+0xFBB94: -1 restarts the unit's right and left aura
// skills; a skill above 0 restarts that skill from the state it left, or hands
// it to the host's D2GAME_Off8E900. Any other value does nothing.
// RefreshUnitAuraSkills: declared from its row in Bridges.table (HostEdges.h).

// The slot at D2Game+0xFBBA0: for a player with player data the host value
// D2GAME_Off79A60(a, b, c) and its result; for any other unit 0 and nothing run.
// FilterPlayerOnlyUpdate: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
