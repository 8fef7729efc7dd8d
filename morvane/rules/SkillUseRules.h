// What happens when a unit uses a skill: the cooldown, the step of a skill's
// target point one further along the line from the unit, the guard flag that
// keeps skill 97 and stat 359 out while the host refreshes a player, the
// follow-ups and timers scheduled before the host's own skill-use routine,
// and whether a unit may change its mode.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Cooldown: 0 without game or skill, and while the skill's next-ready frame
// lies ahead; else 1, or 2 when the host's check holds (the delay one frame
// longer outside the town-area levels), with the next-ready frame set.
int32_t SkillCooldownRuleHook(Unit* unit, GameInstance* game, UnitSkill* skill);

// The guard flag of a player (false for any other unit).
bool IsGuardFlagSet(const Unit* unit);
// Runs the host's refresh routine with the guard flag set for a player (skill
// 380 stopped first when it runs); the flag is cleared on every way out.
uint32_t RunWithPlayerGuardFlag(Unit* unit);
// Null for skill 97 of a guarded player, and for a unit without player data;
// otherwise the skill's record.
const SkillRecord* FilterSkillRecordUnderGuard(int32_t skillId, int32_t heldSkillId, Unit* unit);
// 0 for a guarded player's stat 359 (any layer); else the host's read.
uint32_t BlockStat359UnderGuard(Unit* unit, uint32_t edi, uint32_t edx, uint32_t packedStat);

// The follow-up hit against the unit the path targets: a kind-7 event
// `delay` frames on that runs DelayedHitFollowUp with the value 14; none
// in an act town or a town-area rectangle, nor without a game, path or room.
// Whether it was scheduled.
bool ScheduleFollowUpHit(Unit* unit, GameInstance* game, int32_t delay);

// The host's skill-use routine, after the mod's follow-ups and timer message.
uint32_t ScheduleSkillUseFollowUps(Unit* unit, GameInstance* game, int32_t skillId, int32_t level, uint32_t a,
                                   uint32_t b, uint32_t c);

// Whether the unit may leave its mode for `mode` with `skillId` (0 or 1).
int32_t ModeChangeRuleHook(GameInstance* game, Unit* unit, int32_t mode, int32_t flag, int32_t skillId);

// Moves a target point found for a unit whose path targets a unit one step
// further along the line from the unit through it, and makes it the path's
// target. False when the unit has no path or target unit.
bool StepTargetPointBeyond(Unit* unit, int32_t* x, int32_t* y);

}   // namespace mrvn

// Entered from host code, nothing thrown. Through inbound bridges (values in
// row order):
// SkillCooldownRuleHook: declared from its bridge row in morvane/binding/Bridges.h.
// x and y are the host's 32-bit out values (not confirmed against the host).
// StepPathTowardsTargetServer, StepPathTowardsTargetClient, RunWithPlayerGuardFlag: declared from their bridge rows in
// morvane/binding/Bridges.h.
// eax the skill to look up, esi the skill the host holds, ebp the unit.
// FilterSkillRecordUnderGuard, BlockStat359UnderGuard, SkipCallWhenFlaggedAC551, ScheduleSkillUseFollowUps,
// ModeChangeRuleHook: declared from their bridge rows in morvane/binding/Bridges.h.
