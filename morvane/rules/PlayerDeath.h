// What happens when a player dies, before the host's own death routine: the
// kill and death counters (in the levels with a town area the death does not
// count against the player, and the killing monster's owning player is
// credited), the client's flag cleared there, and the stash page reset the
// game option asks for. The host's routine runs for every unit.
#pragma once
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr uint16_t kClientFlagClearedOnTownAreaDeath = 0x8;
inline constexpr uint32_t kTownAreaDeathMode = 5;   // D2GAME_Off78550's fourth value

// The rule's part for a player unit (nothing for any other unit).
void RecordPlayerDeath(GameInstance* game, Unit* unit);

// Adds one to a 16-bit counter that stops at 65,535.
void RaiseCounter(uint16_t& counter);

}   // namespace mrvn

// Reached at the call at D2Game+0x798FE and through the pointer at
// D2Game+0xFA480, so it has the host routine's type (D2GAME_Off79730's row:
// fastcall, game and unit, three stack values). Returns the host routine's
// answer; nothing thrown leaves it.
extern "C" mrvn::host_types::D2GAME_Off79730 HandlePlayerDeath;
