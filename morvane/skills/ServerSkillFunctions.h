// The server's skill functions: own entries of the host's skill do and start
// tables (SkillFunction: game and caster in ecx and edx, skill id and level on
// the stack).
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"

namespace mrvn {

// Does nothing and reports that the skill acted (0 without a game or caster);
// shared by a do and a start entry.
// SkillNoOp: declared from its row in Bridges.table (HostEdges.h).

// ---- summons and spawn waves ----------------------------------------------------------
// Each refuses (0) a null game or caster or a skill without its record, and
// marks the caster acted where it acts.

// Do entry 4: the caster's stored summon id; a class-291 carrier's first item
// is taken out and dropped at (or near) the carrier, then the summon is
// released through the host. 0 when no spot could be had.
// DoReleaseItemSummonSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 44: a unit made one step towards the skill's target point, walking
// to it (or past the caster's path target), started next frame.
// DoSummonInFrontSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 49: a pet at the caster with the caster's level, the skill's
// effect, a pet level from parameters 5 and 6 (1 up to the host's cap), its
// aura state, a link to the caster and an expiry after the aura length.
// DoSummonPetSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 57: the pet limit, then the host's entry 57; 0 for a caster without pet lists.
// DoPetLimitedEntry57Skill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 104: the host's spawn of the skill's class on the path target
// outside town; 0 without a target other than the caster.
// DoTargetSpawnSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 114: calc 3 summons around the target point at fresh random
// offsets; a failed creation answers 0 and keeps the summons made.
// DoMultiSummonSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 115: a mode-8 summon at the caster in state 150, level max(1, calc 2).
// DoSummonAtCasterSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 119: a summon at the caster, which needs a skill target point.
// DoTargetedSummonSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 161: calc 1 monsters of the target level's spawn table walking out
// from the target point, each marked for expiry, then a ring of eight.
// DoLevelSpawnSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 177: up to three waves near a fixed anchor by the caster's life
// against parameters 4 to 6; 40 failed attempts end a wave.
// DoLifeWaveSummonSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 179: in map type 43 only, the boss's phase (stat 447) 30 to 33
// spawns its minions; any other phase answers 0.
// DoBossPhaseSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 181: a monster's stored class at its stored point, up to
// parameter 1 of them per caster.
// DoStoredSummonSkill: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
