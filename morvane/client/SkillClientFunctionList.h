// The client's run of a skill's list of client skill functions: each listed
// function of the host's client skill table is called in turn, with the
// caller's stat list told which step of the list is running.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The highest id of the host's client skill table that a list may call.
inline constexpr int32_t kLastListedClientFunction = 190;

// 0 when the unit has no active skill; the count unchanged when the active
// skill has no record or its record lacks flag 0x100. Otherwise, for steps 1
// to count (no further than the record's end), each id 1 to 190 with a table
// entry: the list's stat named by record +0x54 set to the step, then the
// entry called with (unit, a, b). The count.
int32_t RunSkillClientFunctionList(int32_t a, int32_t b, Unit* unit, int32_t count, const SkillRecord* record,
                                   StatList* list);

}   // namespace mrvn

// Entered from host code through the inbound bridge (values in row order); the
// bridge gives the result in eax and edi. Nothing thrown.
// RunSkillClientFunctionList: declared from its bridge row in morvane/binding/Bridges.h.
