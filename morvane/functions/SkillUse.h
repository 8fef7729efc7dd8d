// Putting a skill in a unit's hand: the right (side 0) or left skill is set,
// the client of a player is told, and skills that run by themselves (record
// flag 0x20) are stopped and started as they leave and enter the hands.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr int32_t kSideRight = 0;
inline constexpr int32_t kAnyOwner = -1;

// 0 when the unit has no such skill; skill 5 changes nothing and answers the
// host's data-table block (as the host's own routine does); otherwise 1.
uint32_t PrepareUnitSkillUse(Unit* unit, int32_t side, int32_t skillId, int32_t ownerId);

}   // namespace mrvn
