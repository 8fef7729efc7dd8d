// The charges of charged skills (stat 204), written back into the player's
// skills after the game server has read the player's data.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// For each item the player wears (an active body location, page byte 1 or
// 0xFF) whose stat list of flags 0x40 holds a stat-204 entry, while the
// player's own list holds one too: the player's skill of that entry (layer
// >> 6, owned by the item) gets the entry's value modulo the divisor of stat
// 204's cost record (+0x10) as its charges. A divisor of 0 or less writes nothing.
void RestoreChargedSkillCharges(Unit* player);

}   // namespace mrvn

// Entered from host code in place of a call of the stdcall
// D2COMMON_GetPlayerData (the unit, removed); nothing thrown. The player data
// that routine gives; for a unit with player data and an inventory the
// charges are restored first.
// RestoreChargesOnPlayerData: declared from its row in Bridges.table (HostEdges.h).
