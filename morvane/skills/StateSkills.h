// Server do entries that put states and curses on units, strike an area or
// decide whether the host's own function for the entry runs. Each refuses (0)
// a null game or caster or a skill without its record before anything is
// touched, and throws nothing back into the host.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// ---- states, curses and areas --------------------------------------------------------

// Do entry 6: the skill's aura (its target state) on every unit in its range.
// DoAreaStateSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 25: the same aura on the caster first, then on the units in
// range, its values shared out between players (divisor 2).
// DoSelfAndAreaStateSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 71: the aura as a curse through the taunting curse callback.
// DoAreaCurseSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 112: one of the host's four curses, drawn from the caster's seed,
// laid through the host's own area routine; answers what that routine answers.
// DoRandomCurseSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 155: a teleport, a missile ring at the arrival and a state that
// lowers four of the caster's stats.
// DoTeleportNovaSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 157: a teleport paid in life, the life paid coming back as a timed
// state; refused when the caster could not pay and live.
// DoLifeCostStateSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 160: the host's area hit with a value of the game's difficulty,
// then the skill's aura on the same units.
// DoDifficultyAreaSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 165: state 104 on the path target, the skill's aura on the caster.
// DoMarkAndBuffSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 55: a burst around the path target drawn from its life, handed to
// the host's area callback.
// DoTargetBurstSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 113: the caster's portal item ("rid ", "rtp ") for this skill is
// used; without one the host's entry 113 runs.
// DoPortalItemSkill: declared from its row in Bridges.table (HostEdges.h).

// ---- gates and pass-throughs ------------------------------------------------------------

// Do entry 39: the host's routine 0x93340, then the host's entry 39.
// DoChainedEntry39Skill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 47: the host's entry 47 outside the levels of header sets 22 and 16.
// DoLevelRestrictedEntry47Skill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 54: for a caster with the skill (or stat 191 for it), the host's
// entry 54 outside town; in town it answers 1 without acting.
// DoOutsideTownEntry54Skill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 56: the host's entry 56 for a player with pet lists, else 0.
// DoGatedEntry56Skill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 173: the table's entry 22, then its entry 84 with skill 159.
// DoEntry22And84Skill: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
