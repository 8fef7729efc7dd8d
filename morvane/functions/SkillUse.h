// Putting a skill in a unit's hand: the right (side 0) or left skill is set,
// the client of a player is told, and skills that run by themselves (record
// flag 0x20) are stopped and started as they leave and enter the hands.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kSideRight = 0;
inline constexpr int32_t kAnyOwner = -1;
// Skills with this bit in their record's flags run by themselves while in a hand.
inline constexpr uint32_t kSkillRunsByItself = 0x20;

// 0 when the unit has no such skill; skill 5 changes nothing and answers the
// host's data-table block (as the host's own routine does); otherwise 1.
uint32_t PrepareUnitSkillUse(Unit* unit, int32_t side, int32_t skillId, int32_t ownerId);

// The server's skill record through the host's own look-up, or null.
const SkillRecord* HostSkillRecord(int32_t skillId);
bool RunsByItself(const SkillRecord* record);
// The state of a self-running skill's record (when it is one of the host's
// states): its stat list detached and freed, the state cleared.
void ClearSelfRunningSkillState(Unit* unit, const SkillRecord* record);

}   // namespace mrvn

// The host's routine start: ecx the unit, edx the side, then skill and owner
// id; nothing thrown.
// PrepareUnitSkillUse: declared from its bridge row in morvane/binding/Bridges.h.
