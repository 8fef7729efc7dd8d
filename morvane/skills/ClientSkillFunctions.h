// The client's own skill do functions: what the player sees when a skill
// runs (the client's missiles around the caster or its target). Each is
// fastcall (unit in ecx, skill id in edx, level on the stack; the callee
// pops 4) and answers 0 for a null unit or a skill without its record.
// Client thread only; nothing here allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The ring of server missile A around the caster: its level value plus calc
// 3, calc 2 directions; the caster is marked as having acted.
// DoClientMissileRingSkill: declared from its row in Bridges.table (HostEdges.h).
// Eight of client missile A around the path target (else the path's target
// point), then client missiles B and C once each at that centre.
// DoClientEightRingSkill: declared from its row in Bridges.table (HostEdges.h).
// Six of client missile A around the path target, which must have a path.
// DoClientSixRingSkill: declared from its row in Bridges.table (HostEdges.h).
// Nothing to show: 1.
// ClientSkillNoOp: declared from its row in Bridges.table (HostEdges.h).
// Client calc 1 of client missile A around the caster.
// DoClientCasterRingSkill: declared from its row in Bridges.table (HostEdges.h).

// ---- missiles, walls, the finisher ring, the circle and the pass-throughs ----
// One client missile A at the skill's target position, given client missile
// B and the aura range widened by calc 1 per stack past the first.
// DoClientStackBurstSkill: declared from its row in Bridges.table (HostEdges.h).
// For a skill of client do-function 83: the host's seeded missile routine
// from the unit's advanced skill seed; any other skill: the host's entry 83.
// DoClientSeededMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Server missile A moved by the unit's class offset, through the host's
// second missile routine (record flag value 2) or towards the unit's target.
// DoClientClassMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// The client missile the unit's weapon type names, towards its target.
// DoClientWeaponMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// One server missile A from the unit's position; 1 when it was made.
// DoClientSingleMissileSkill: declared from its row in Bridges.table (HostEdges.h).
// Client calc p missiles across the line to the target, p the progress level (1 to 3).
// DoClientFinisherWallSkill: declared from its row in Bridges.table (HostEdges.h).
// A ring of client calc p missiles around the path target (else the unit).
// DoClientFinisherRingSkill: declared from its row in Bridges.table (HostEdges.h).
// Client do entry 9 as the table holds it; 1.
// DoClientEntry9Skill: declared from its row in Bridges.table (HostEdges.h).
// Client do entry 25, then client do entry 46 for skill 159 and its answer.
// DoClientEntry25And46Skill: declared from its row in Bridges.table (HostEdges.h).
// Calc 2 wandering client missiles A towards the path target.
// DoClientWanderMissilesSkill: declared from its row in Bridges.table (HostEdges.h).
// A wall of client missile A across the way to the target, with random gaps.
// DoClientFrontWallSkill: declared from its row in Bridges.table (HostEdges.h).
// Calc 1 client missiles A on a circle of radius calc 2 around the path
// target (else the unit).
// DoClientCircleMissileSkill: declared from its row in Bridges.table (HostEdges.h).

// The movements (charge, repeating strike, travel), the start entries 54,
// 56, 57 and 58 and the end callback of their stat list are the client's:
// morvane/client/ClientMovementSkills.h.

}   // namespace mrvn
