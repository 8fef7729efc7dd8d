// The mod's entries of the host's unit-event table: what runs when a unit
// with such an event node hits or is hit. Every one is a UnitEventFunction
// (game and event type in registers; the list's owner U, the other party T,
// the hit's damage record or null, the node's key and value on the stack),
// answers 1 when it acted and 0 otherwise and runs per hit without allocating;
// the host enters it through its entry row's edge (Bridges.table).
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kBleedingFrames = 125;
inline constexpr int32_t kBleedingMaximumCount = 3;
inline constexpr uint32_t kReturnedDamageHitFlags = 0x4021;
inline constexpr int32_t kMissileFractionFull = 1024;   // a missile record's returned share, 1,024 = all

#define MRVN_UNIT_EVENT_CALLBACK(name)                                                                                \
    int32_t MRVN_FASTCALL name(GameInstance* game, int32_t eventType, Unit* owner, Unit* other, DamageRecord* damage, \
                               uint32_t key, int32_t value)

// Damage back to the other party by stat 78 or 128 of the key (a missile's
// owner takes it, scaled by the missile record's share); stat 78 also bleeds.
MRVN_UNIT_EVENT_CALLBACK(AttackerTakesDamageEvent);
// The host's entry 7, except between a player (or a player's missile) and a player.
MRVN_UNIT_EVENT_CALLBACK(FilteredUnitEvent7);
// A chance of a stacking bleed (state 62, at most three from one attacker).
MRVN_UNIT_EVENT_CALLBACK(BleedingWoundEvent);
// A chance to take a fraction of the other party's current life.
MRVN_UNIT_EVENT_CALLBACK(LifeFractionEvent);
// The host's entries 19 and 27, except against a player by a player-owned
// unit and against a monster that ordinal 10278 names.
MRVN_UNIT_EVENT_CALLBACK(FilteredUnitEvent19);
MRVN_UNIT_EVENT_CALLBACK(FilteredUnitEvent27);
// The host's entries 22 and 25, then the timer of state 14 (resp. 151) to a player's client.
MRVN_UNIT_EVENT_CALLBACK(StateTimerEvent22);
MRVN_UNIT_EVENT_CALLBACK(StateTimerEvent25);
// Heals the unit and its owner by the skill's calc (key = skill, value = level).
MRVN_UNIT_EVENT_CALLBACK(SharedHealEvent);
// Moves damage of the hit onto the unit's mana (key = skill, value = level);
// the two register values are not read.
MRVN_UNIT_EVENT_CALLBACK(ManaAbsorbEvent);
// The area damage of skill 358 at level 1 around the unit's target.
MRVN_UNIT_EVENT_CALLBACK(AreaDamage358Event);
// A chance to cast the skill packed in the key's parameter.
MRVN_UNIT_EVENT_CALLBACK(ChanceCastSkillEvent);

#undef MRVN_UNIT_EVENT_CALLBACK

}   // namespace mrvn
