// The server's own skill start functions: entries of the host's skill start
// table (SkillFunction: game and unit in ecx and edx, skill id and level on
// the stack). The host runs a start function before the skill's do function;
// 0 refuses the skill, 1 lets it run, and a start function may leave what its
// do function reads (a stored target or landing point, a movement, a prepared
// hit). Each answers 0 for a null game or unit or a skill without its record,
// before it touches anything; nothing thrown reaches the host. Start entry 69
// is SkillNoOp and entry 70 the redirect of skills 142 and 131.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"

namespace mrvn {

// Start entry 28: a state that grants the skill (stats 350 and 351 on its
// list), for the aura length, replacing an earlier copy. Refused without the
// skill (or its stat 191), without a spawn class, a length or a state.
// StartGrantingStateSkill: declared from its row in Bridges.table (HostEdges.h).
// Start entry 29: a hit on the path target in melee reach prepared for the
// do function: the roll, on a hit the host's damage with the skill's element,
// its flags, then the host's preparation.
// StartPreparedStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Start entry 66: 1 while the unit can pay the life cost of its do function
// (DoLifeCostStateSkill's rule over calcs 1 and 2 and stat 6), else 0.
// StartLifeCostCheck: declared from its row in Bridges.table (HostEdges.h).
// Start entry 67 (monsters): the blocker is marked with state 118, then
// every unit around the caster regains life (calc 3 = 6) or mana (8) of
// calc 1 plus a draw up to calc 2. Another kind is refused with the mark kept.
// StartRestoreAreaSkill: declared from its row in Bridges.table (HostEdges.h).
// Start entry 68: calc 3 evaluated, then the table's start entry 32.
// StartEntry32Skill: declared from its row in Bridges.table (HostEdges.h).
// Start entry 71: the path target locked (stored X its id, Y its type) and
// the path aimed at its position; 1 with or without a target.
// StartTargetLockSkill: declared from its row in Bridges.table (HostEdges.h).
// Start entry 72: the charge's stored target (type in X, id in Y; type 6 for
// none), its speed from the class's base speed and stat 67, flags 0x1001 and
// state 18; a player charging a target in reach inside a town area's level
// gets the host's melee start instead.
// StartChargeSkill: declared from its row in Bridges.table (HostEdges.h).
// Start entry 73: 1 only for a wielded weapon of item types 114 and 30 both.
// StartWeaponTypeCheck: declared from its row in Bridges.table (HostEdges.h).
// Start entries 74 and 77: a player's pet limit (type 28), or the limit of
// the skill's pet type; a refusal marks the player with update code 19.
// StartPetLimitCheck, StartPetTypeCheck: declared from their rows in Bridges.table (HostEdges.h).
// Start entry 75: the skill's unit event added once (key 0x880000).
// StartUnitEventSetup: declared from its row in Bridges.table (HostEdges.h).
// Start entry 76: the leap's landing point stored (next to the path target,
// or the host's own point), the unit's collision lifted, flags 0x80 and
// state 18. Refused while a leap of this skill is under way and without a
// room at the landing point.
// StartLeapSkill: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
