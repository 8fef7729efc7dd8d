// The server's melee strikes, charges and leaps: own entries of the host's
// skill do table (game and caster in ecx and edx, skill id and level on the
// stack). Each refuses (0) a null game or caster or a skill without its
// record before anything is touched, and lets no exception reach the host.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// Do entry 46: a melee hit whose acted mark follows the caster's animation
// frame (set on odd frames, cleared on even ones).
// DoAlternatingStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 50: the hit, then a fire splash around the target from the skill
// hit's physical damage.
// DoSplashStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 51: a charge state that stacks up to calc 2 and widens the damage
// area around the target point by calc 1 per charge from the third cast.
// DoStackingChargeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 64: the caster first takes calc 2 percent of the blow (no more
// than the target's life), then the hit lands.
// DoRecoilStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 153: the charge driven by the unit skill's flags (start, travel,
// area hit on arrival).
// DoChargeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 156: a teleport, missile A, and the host's area hit around the caster.
// DoTeleportBlastSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 158: a hit with an even chance of a second against a target with flag 0x8000.
// DoDoubleStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 162: after a teleport, a hit with stat 337 raised by calc 2 (at
// most 100) for the blow and put back after it.
// DoBoostedStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 170: a charge-up strike; charges add on a hit, a miss takes back
// the ones it added, and a hit with charges runs the skill's progress
// function of that step.
// DoChargeUpStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 174: a hit, then an elemental burst around the target that marks
// the units it reaches for a further burst.
// DoElementalBurstStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 176: a pulse around the target that damages the units the caster
// may attack and heals the others.
// DoTargetAreaPulseSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 178: after a teleport, a hit through two host routines and the
// skill's aura on the caster.
// DoKnockStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 180: repeated hits on a stored target, driven by the unit
// skill's flag values 1 and 2 and the caster's timed events.
// DoRepeatingStrikeSkill: declared from its row in Bridges.table (HostEdges.h).
// Do entry 185: a leap with a take-off ring, a trail in the air and a landing
// ring, driven by the unit skill's flags.
// DoLeapSkill: declared from its row in Bridges.table (HostEdges.h).

// The stored target of the repeating strike: a unit type in the skill's X,
// its id in Y. Only types 0 to 5 name a unit (6 is none); any other type is
// no target and is never handed to the host's look-up.
inline constexpr int32_t kStoredTargetNone = 6;
inline bool IsStoredTargetType(int32_t type) { return type >= 0 && type < kStoredTargetNone; }

// The burst context entry 174 hands its sweep: the mark parameters, the
// burst record right after them.
struct ElementalBurstContext {
    AreaBurstMarkParams params;
    DamageRecord burst;
};
static_assert(offsetof(ElementalBurstContext, burst) == 0x14, "the burst record follows the five words");

}   // namespace mrvn
