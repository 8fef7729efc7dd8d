// The mod's walk of a unit's hit events (the caster's own events of a weapon
// area hit), and two hooks on the host's event paths: the skills that stats
// grant, started from a slot of the host's per-unit table, and the monster
// modifiers' events at the host's calls. Each runs per hit without allocating
// and throws nothing into the host.
#pragma once
#include <cstdint>
#include <span>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Runs the hit-type events of the unit's list with `other` and the damage
// record: not those whose function is in `excludedFunctions`, nor those of
// table entries 20, 21 and 30 whose packed skill is in `excludedSkills`. A
// node that ran is unlinked and freed when it is marked for removal or not
// kept. The result of the last event that ran; 0 for none, no unit or no game. The
// walk owns the node it runs (its running bit set), and takes the next node
// from it after the call, so an event that removes the following node leaves
// the walk on a live one.
int32_t RunUnitSkillEvents(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                           std::span<const uint32_t> excludedFunctions, std::span<const int32_t> excludedSkills);

// The slot at D2Game+0xFBC38: a skill that stat 191 grants, started with the
// level the stat gives and its follow-ups scheduled; anything the rule does
// not take goes to the slot's host value.
// StartStatGrantedSkill: declared from its row in Bridges.table (HostEdges.h).
// The slot at D2Game+0xFBB98, the same table and host value: the same steps,
// except that while the unit has state 54 no follow-ups are scheduled.
// StartItemGrantedSkill: declared from its row in Bridges.table (HostEdges.h).

// The host's monster-modifier event call (game and unit in ecx and edx; the
// other unit and the event type on the stack, removed): the events of the
// monster's ten modifier bytes, and for type 4 the one-frame state 86 first.
// MonsterModEventHook: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
