// The presets of the added levels as the host places them: placeholder bosses
// become the level's own boss, the special areas get their guardians,
// barriers and portals, the boss map 176 is wired to its three side levels by
// the game's seed, unused placeholders are dropped, and in map levels a
// special monster may be placed twice. Server thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Rewrites a placeholder boss's class for the level (and places the guardians
// of level 185 once each under map type 41). 1: place the preset; 0: drop it
// (also for a null preset or game).
int32_t SubstitutePresetMonster(GameInstance* game, int32_t levelId, PresetUnit* preset);

// The host's preset placement with the mod's presets first: the host's result,
// or 0 when the mod placed or dropped the preset (also for a null game, room or preset).
uint32_t PopulateAddedArea(GameInstance* game, Room* room, PresetUnit* preset);

}   // namespace mrvn

// Entered from host code at D2Game+0xE14D3 and +0xE1543 through the inbound
// bridge (game in ebx, room in edi, preset in esi); nothing thrown.
// PopulateAddedArea: declared from its bridge row in morvane/binding/Bridges.h.
