/*
 * Defines the single seam table and the three calls through it: each call reads its pointer from
 * gUnitEventSeam at the moment it runs, so a test that swaps a pointer changes the next call, and
 * a null pointer returns 0 without calling anything.
 */
#include "morvane/events/UnitEventSeam.h"

#include "morvane/core/ids/UnitEventTypes.h"

namespace mrvn {

UnitEventSeam gUnitEventSeam;

// Both single events run as the hit type with value 0, and the key is passed on unchanged.
int32_t RunLifeFractionEvent(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key) {
    UnitEventFunction* event = gUnitEventSeam.lifeFraction;
    return event != nullptr ? event(game, kUnitEventHit, owner, other, damage, key, 0) : 0;
}

int32_t RunBleedingWoundEvent(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key) {
    UnitEventFunction* event = gUnitEventSeam.bleedingWound;
    return event != nullptr ? event(game, kUnitEventHit, owner, other, damage, key, 0) : 0;
}

int32_t RunCasterSkillEvents(Unit* unit, GameInstance* game, Unit* other, DamageRecord* damage,
                             std::span<const uint32_t> excludedFunctions, std::span<const int32_t> excludedSkills) {
    RunUnitSkillEventsFunction* run = gUnitEventSeam.runUnitSkillEvents;
    return run != nullptr ? run(unit, game, other, damage, excludedFunctions, excludedSkills) : 0;
}

}   // namespace mrvn
