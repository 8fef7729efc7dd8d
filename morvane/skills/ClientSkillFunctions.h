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
int32_t MRVN_FASTCALL DoClientMissileRingSkill(Unit* unit, int32_t skill, int32_t level) noexcept;
// Eight of client missile A around the path target (else the path's target
// point), then client missiles B and C once each at that centre.
int32_t MRVN_FASTCALL DoClientEightRingSkill(Unit* unit, int32_t skill, int32_t level) noexcept;
// Six of client missile A around the path target, which must have a path.
int32_t MRVN_FASTCALL DoClientSixRingSkill(Unit* unit, int32_t skill, int32_t level) noexcept;
// Nothing to show: 1.
int32_t MRVN_FASTCALL ClientSkillNoOp(Unit* unit, int32_t skill, int32_t level) noexcept;
// Client calc 1 of client missile A around the caster.
int32_t MRVN_FASTCALL DoClientCasterRingSkill(Unit* unit, int32_t skill, int32_t level) noexcept;

}   // namespace mrvn
