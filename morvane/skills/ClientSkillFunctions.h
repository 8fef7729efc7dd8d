// The client's own skill do functions: what the player sees when a skill
// runs (the client's missiles around the caster or its target). Each is
// fastcall (unit in ecx, skill id in edx, level on the stack; the callee
// pops 4) and answers 0 for a null unit or a skill without its record.
// Client thread only; nothing here allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The ring of server missile A around the caster: its level value plus calc
// 3, calc 2 directions; the caster is marked as having acted.
int32_t MRVN_FASTCALL DoClientMissileRingSkill(Unit* unit, int32_t skill, int32_t level);
// Eight of client missile A around the path target (else the path's target
// point), then client missiles B and C once each at that centre.
int32_t MRVN_FASTCALL DoClientEightRingSkill(Unit* unit, int32_t skill, int32_t level);
// Six of client missile A around the path target, which must have a path.
int32_t MRVN_FASTCALL DoClientSixRingSkill(Unit* unit, int32_t skill, int32_t level);
// Nothing to show: 1.
int32_t MRVN_FASTCALL ClientSkillNoOp(Unit* unit, int32_t skill, int32_t level);
// Client calc 1 of client missile A around the caster.
int32_t MRVN_FASTCALL DoClientCasterRingSkill(Unit* unit, int32_t skill, int32_t level);

// ---- missiles, walls, the finisher ring, the circle and the pass-throughs ----
// One client missile A at the skill's target position, given client missile
// B and the aura range widened by calc 1 per stack past the first.
int32_t MRVN_FASTCALL DoClientStackBurstSkill(Unit* unit, int32_t skill, int32_t level);
// For a skill of client do-function 83: the host's seeded missile routine
// from the unit's advanced skill seed; any other skill: the host's entry 83.
int32_t MRVN_FASTCALL DoClientSeededMissileSkill(Unit* unit, int32_t skill, int32_t level);
// Server missile A moved by the unit's class offset, through the host's
// second missile routine (record flag value 2) or towards the unit's target.
int32_t MRVN_FASTCALL DoClientClassMissileSkill(Unit* unit, int32_t skill, int32_t level);
// The client missile the unit's weapon type names, towards its target.
int32_t MRVN_FASTCALL DoClientWeaponMissileSkill(Unit* unit, int32_t skill, int32_t level);
// One server missile A from the unit's position; 1 when it was made.
int32_t MRVN_FASTCALL DoClientSingleMissileSkill(Unit* unit, int32_t skill, int32_t level);
// Client calc p missiles across the line to the target, p the progress level (1 to 3).
int32_t MRVN_FASTCALL DoClientFinisherWallSkill(Unit* unit, int32_t skill, int32_t level);
// A ring of client calc p missiles around the path target (else the unit).
int32_t MRVN_FASTCALL DoClientFinisherRingSkill(Unit* unit, int32_t skill, int32_t level);
// Client do entry 9 as the table holds it; 1.
int32_t MRVN_FASTCALL DoClientEntry9Skill(Unit* unit, int32_t skill, int32_t level);
// Client do entry 25, then client do entry 46 for skill 159 and its answer.
int32_t MRVN_FASTCALL DoClientEntry25And46Skill(Unit* unit, int32_t skill, int32_t level);
// Calc 2 wandering client missiles A towards the path target.
int32_t MRVN_FASTCALL DoClientWanderMissilesSkill(Unit* unit, int32_t skill, int32_t level);
// A wall of client missile A across the way to the target, with random gaps.
int32_t MRVN_FASTCALL DoClientFrontWallSkill(Unit* unit, int32_t skill, int32_t level);
// Calc 1 client missiles A on a circle of radius calc 2 around the path
// target (else the unit).
int32_t MRVN_FASTCALL DoClientCircleMissileSkill(Unit* unit, int32_t skill, int32_t level);

// The movements (charge, repeating strike, travel), the start entries 54,
// 56, 57 and 58 and the end callback of their stat list are the client's:
// morvane/client/ClientMovementSkills.h.

}   // namespace mrvn
