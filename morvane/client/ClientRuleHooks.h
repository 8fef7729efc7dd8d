// Client-side rules the host asks through patched calls: hireling
// descriptions, the UI option setter, the level cap of two skills, and the
// client message 0x2B sent beside a host routine of the common module.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kMercenaryDescriptionKinds = 14;
inline constexpr int32_t kSkillLevelCap = 99;

// The string table keys of hireling descriptions 1..14 (two with a trailing blank).
extern const char* const kMercenaryDescriptionKeys[kMercenaryDescriptionKinds];

// 0: string 0 of the host's table; 1..14 the description of that key; any
// other kind the host's own description text.
const char16_t* GetMercenaryDescription(int32_t kind);
// The host's option setter with the value's low byte; above 4 the two host
// routines that follow such an option run as well. The setter's result.
uint32_t SetClientUiOptionHook(uint32_t value);
// 99 for skills 513 and 514, 0 for no entry; else D2Common ordinal 10353.
// SkillLevelCap99Hook: declared from its row in Bridges.table (HostEdges.h).
// Sends the client message 0x2B with the value, then answers as
// D2COMMON_Off26F0 with the same values.
// SendMessage2BHook: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The description and the option
// setter come through their inbound bridges (the value in ecx); the skill
// cap replaces calls of the stdcall D2Common ordinal 10353, and the 0x2B
// sender a call of D2COMMON_Off26F0 whose caller removes its three values.
// GetMercenaryDescription, SetClientUiOptionHook: declared from their bridge rows in morvane/binding/Bridges.h.
// SkillLevelCap99Hook, SendMessage2BHook: declared from their rows in Bridges.table (HostEdges.h).
