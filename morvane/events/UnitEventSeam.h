// The unit events that the area hits run (a fraction of the unit's life, a
// bleeding wound, and the caster's own hit events), reached through one table
// of replaceable pointers, so that a test can put its own routine in. A
// pointer that is not connected makes its call do nothing (0, "did not act");
// the table starts, and `= {}` puts it back, with the mod's own events.
#pragma once
#include <cstdint>
#include <span>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/events/UnitEventCallbacks.h"
#include "morvane/events/UnitSkillEvents.h"

namespace mrvn {

// The caster's hit events over one unit: the events of `unit`'s list of the
// hit type, except those whose function is one of `excludedFunctions` and the
// skill events of the skills in `excludedSkills`, each called with `other`
// and the damage record. The result of the last event that ran, 0 for none.
using RunUnitSkillEventsFunction = int32_t(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                                           std::span<const uint32_t> excludedFunctions,
                                           std::span<const int32_t> excludedSkills);

struct UnitEventSeam {
    UnitEventFunction* lifeFraction = &LifeFractionEvent;     // keyed by stat 136
    UnitEventFunction* bleedingWound = &BleedingWoundEvent;   // keyed by stat 135
    RunUnitSkillEventsFunction* runUnitSkillEvents = &RunUnitSkillEvents;
};

extern UnitEventSeam gUnitEventSeam;

// Through the seam; 0 while a pointer is not connected.
int32_t RunLifeFractionEvent(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key);
int32_t RunBleedingWoundEvent(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key);
int32_t RunCasterSkillEvents(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                             std::span<const uint32_t> excludedFunctions, std::span<const int32_t> excludedSkills);

}   // namespace mrvn
