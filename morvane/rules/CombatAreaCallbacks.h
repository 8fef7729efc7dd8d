// The per-unit callbacks that area skills hand to the host's radius sweep,
// and the chained burst that marks the units it hits for another burst. Each
// callback gets the sweep's record and one unit and returns 1 to go on; each
// runs per unit swept and allocates nothing. The callbacks that run unit
// events are in morvane/events/AreaEventCallbacks.h.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kAreaSweepFilter = 0x8583;

// The chained burst's numbers at chain count k: its radius (the skill's
// range calc less k, at least 2) and its length (the record's value less 15
// per chain, at least 0).
int32_t ChainedBurstRadius(int32_t rangeCalc, int32_t chainCount);
int32_t ChainedBurstLength(int32_t recordValue, int32_t chainCount);

// The elements of a burst from the caster's own elemental damage (its stats
// less what its enchant states add), each through the host's percent routine
// at the caster's element percent plus calc 1 (fire), 2 (cold) or 3
// (lightning); then the skill's damage is added and its physical part moved
// into the three elements.
void FillElementalBurst(Unit* caster, int32_t skill, int32_t level, const SkillRecord* record, DamageRecord* damage);

}   // namespace mrvn

// Area callbacks, handed to the host's sweep as their edges (MrvnEdge_...):
// a missing record or unit, or a failure (the edge's fallback), goes on to the
// next unit. AreaHostHitCallback, AreaSkillHitCallback, AreaBurstMarkCallback,
// AreaDamageOrHealCallback: declared from their rows in Bridges.table
// (HostEdges.h).

// A timed event (kind 7) on the burst's centre unit: the handle of the
// caster's kept type and id (KeepUnitKey) as value 1, the chain count as
// value 2; a caster gone by then sets off nothing.
// ChainedBurstSkillCallback: declared from its row in Bridges.table (HostEdges.h).
