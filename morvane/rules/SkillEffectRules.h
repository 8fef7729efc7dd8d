// A skill's state put on a target by the mod's rules: the state list found
// or made for the skill's state, its end moved, its stats filled by the
// host; and skill 424's state on a target the caster may attack.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// 0 without target, game or caster, without the skill's record, or when its
// state is not one of the block's skill states (0 up to the count); else the
// state is on the target for the calc's frames and 1.
int32_t ApplySkillEffect(Unit* target, GameInstance* game, Unit* caster, int32_t skillId, int32_t level);

}   // namespace mrvn

// Entered from host code through the inbound bridge (values in row order);
// nothing thrown.
// SkillEffectRuleHook: declared from its bridge row in morvane/binding/Bridges.h.
// In place of the host's function pointer at D2Game+0x242EB: fastcall, ecx
// the game, edx the target, then caster and level on the stack. 1 when the
// state was applied, else 0 (the result is not confirmed against the host).
// ApplyAltStateSkillState: declared from its row in Bridges.table (HostEdges.h).
