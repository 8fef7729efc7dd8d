// Pieces the summoning and spawn-wave skill functions share: the caster's
// calcs, the pet-type check, the summon request and the caster's alignment
// handed to a new monster. Server thread only; nothing here allocates.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"
#include "morvane/rules/SkillTableRules.h"

namespace mrvn {

// A skill calc evaluated for the caster at the call's skill and level.
int32_t CasterCalc(Unit* caster, int32_t calc, int32_t skill, int32_t level);

// The skill's stored target point; false when the host has none.
bool SkillTarget(GameInstance* game, Unit* caster, int32_t* x, int32_t* y);

// The skill's pet type is one of the host's (below its pet-type count).
bool IsKnownPetType(const SkillRecord* record);

// The host's summon request: class (+0xBC), pet type (+0xBE) and pet maximum
// (the +0xC0 calc) from the record, `mode` as given; a zero position means at
// the caster (flag 1 marks a position given; the caller sets both).
SummonRecord SummonRequest(Unit* caster, const SkillRecord* record, int32_t skill, int32_t level, int32_t mode);
// The summon the host made from the request, or null.
Unit* CreateSummon(GameInstance* game, SummonRecord* request);

// The caster's alignment given to a monster it spawned.
void GiveAlignment(Unit* monster, int32_t alignment);

// Every entry: a null game or caster, or a skill without its record, is
// refused before anything is touched (what it throws ends at its entry edge).
template <class Body>
int32_t SkillEntry(GameInstance* game, Unit* caster, int32_t skill, Body body) {
    if (game == nullptr || caster == nullptr) return 0;
    const SkillRecord* record = AcceptedSkillRecord(skill);
    if (record == nullptr) return 0;
    return body(record);
}

}   // namespace mrvn
