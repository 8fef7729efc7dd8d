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

// ---- movements: the charge, the repeating strike and the travel -----------------------------
// Each needs the unit's active skill and is driven across calls by its flag
// word; the client's own speeds are not the server's.

// 0x100 under way (class 991 shown near or far; held with flag value 2),
// flag value 2 held in place, 0x80 the take-off at 256 x a monster's speed or
// 2560 + 41 x calc 2 for a player (a zero stored coordinate answers 1), else
// done (0x1000).
int32_t MRVN_FASTCALL DoClientChargeSkill(Unit* unit, int32_t skill, int32_t level);
// Facing the stored (or the host's) target, striking it while in reach at the
// attack speed plus parameter 6, missing, or waiting for the swing to end;
// the skill's counter is raised while below 2. Needs a path.
int32_t MRVN_FASTCALL DoClientRepeatingStrikeSkill(Unit* unit, int32_t skill, int32_t level);
// 0x80 takes off towards the stored point (512 x a monster's speed, 2816 + 80
// x calc 2 for a player) with a ring of client missile A; 0x100 flies (0,
// with client missile C) until within 2 of the point, then lands with a ring
// of client missile B. Needs a path.
int32_t MRVN_FASTCALL DoClientTravelSkill(Unit* unit, int32_t skill, int32_t level);

// ---- start entries --------------------------------------------------------------------------

// 54: the host's click state put at rest (ResetQuickCastState) and 1; a
// unit whose path value +0x58 is 0 is refused and nothing is reset.
int32_t MRVN_FASTCALL StartClientQuickCastReset(Unit* unit, int32_t skill, int32_t level);
// 56: 1 while the unit can pay the life cost (the shared rule over calcs 1
// and 2 and its life), else 0.
int32_t MRVN_FASTCALL StartClientLifeCostCheck(Unit* unit, int32_t skill, int32_t level);
// 57: the sound, the stored target (type, id; 6 for none), the charge speed,
// flags 0x1001 and the stat list that ends in ClientChargeStatListCallback. A
// player in touch reach of its target in a town area gets the host's routine.
int32_t MRVN_FASTCALL StartClientChargeSkill(Unit* unit, int32_t skill, int32_t level);
// 58: the landing point stored, the sound, flags 0x80 and the same stat
// list; refused without a landing point or its room.
int32_t MRVN_FASTCALL StartClientLeapSkill(Unit* unit, int32_t skill, int32_t level);

// The end callback of that stat list (unit in ecx, one stack value the
// callee removes; its meaning is not confirmed against the host). Stops for
// a unit without an active skill or in state 18; runs the host's closing of
// skills 107/415, 132/143/412/440 and 151/425 unless flag value 2 is set;
// a skill whose client do function is 114 lands where the unit stands.
void MRVN_THISCALL ClientChargeStatListCallback(Unit* unit, uint32_t value) noexcept;

}   // namespace mrvn
