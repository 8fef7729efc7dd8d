// Single-skill bonuses rolled onto a new item by the game server: how many,
// which skills (from the item's class skill list) and at what level, each
// written as stat 107 (layer = skill) into the item's own stat list (kStatListItemStats).
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Rolls the bonuses of an item of item level `level` with the bonus `bonus`,
// drawing from the item's own random sequence in the host's order: the count,
// then per slot up to four candidates and the level. A list index outside the
// class skill lists rolls nothing after the count was drawn.
void RollItemSkillBonuses(Unit* item, int32_t level, uint32_t bonus);

}   // namespace mrvn

// Entered from host code through their inbound bridges; nothing thrown.
// RollItemSkillBonuses: the item in ebx, three stack values (item level, an
// unused value, bonus). RollItemSkillBonusesDefault: the item level in eax, the
// item in ebx and one stack value, with bonus 0. Both answer 0.
// RollItemSkillBonuses, RollItemSkillBonusesDefault: declared from their bridge rows in morvane/binding/Bridges.h.
