// Which skill a unit holds: the left skill selected only when the host's
// check allows it, self-running skill states cleared when the hands switch,
// and the stat-list steps of a skill-set change skipped for the skills of
// the kept set.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The host's code for using the skill; codes 2 and 7 are handed back with
// nothing selected, any other selects it as the left skill.
// SelectLeftSkillIfUsable: declared from its row in Bridges.table (HostEdges.h).
// For the left and then the right skill that runs by itself: its state's list
// freed and the state cleared; then the host's switch routine, whose answer
// is returned, and the unit refreshed.
uint32_t ClearSkillStatesOnSwitch(Unit* unit, uint32_t value);
// Whether the unit's active skill (when it has one) is outside the kept set.
bool ActiveSkillLeavesTheSet(Unit* unit);

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. Through the inbound bridge (values
// in row order):
// ClearSkillStatesOnSwitch: declared from its bridge row in morvane/binding/Bridges.h.

// Direct hooks: stdcall, all values on the stack, as the host routines whose
// calls they take over (not confirmed against the host).
// The list is freed unless the active skill is missing or of the kept set.
// KeepStateListForSkillSet: declared from its row in Bridges.table (HostEdges.h).
// The same test; then ordinal 10993 of D2Common, whose answer is returned (0
// when the unit is kept).
// ResetUnitForSkillSet, SelectLeftSkillIfUsable, RedirectToD2CommonOrd10029: declared from their rows in Bridges.table
// (HostEdges.h).
