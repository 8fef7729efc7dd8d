// The unit events that the area hits run (a fraction of the unit's life, a
// bleeding wound, and the caster's own hit events), reached through one table
// of replaceable pointers: the area callbacks are whole before the unit events
// exist. A pointer that is not connected makes its call do nothing (0, "did
// not act"); the unit events connect theirs by putting their routines into
// gUnitEventSeam.
#pragma once
#include <cstdint>
#include <span>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// The caster's hit events over one unit: the events of `unit`'s list of the
// hit type, except those whose function is one of `excludedFunctions` and the
// skill events of the skills in `excludedSkills`, each called with `other`
// and the damage record. The result of the last event that ran, 0 for none.
using RunUnitSkillEventsFunction = int32_t(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                                           std::span<const uint32_t> excludedFunctions,
                                           std::span<const int32_t> excludedSkills);

struct UnitEventSeam {
    UnitEventFunction* lifeFraction = nullptr;    // keyed by stat 136
    UnitEventFunction* bleedingWound = nullptr;   // keyed by stat 135
    RunUnitSkillEventsFunction* runUnitSkillEvents = nullptr;
};

extern UnitEventSeam gUnitEventSeam;

// Through the seam; 0 while a pointer is not connected.
int32_t RunLifeFractionEvent(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key);
int32_t RunBleedingWoundEvent(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key);
int32_t RunUnitSkillEvents(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                           std::span<const uint32_t> excludedFunctions, std::span<const int32_t> excludedSkills);

}   // namespace mrvn
