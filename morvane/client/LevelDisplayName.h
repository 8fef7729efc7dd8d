// The level's name as the client shows it: in a map level, the map's notice
// (the stat list text) with the map's name appended as a coloured tag.
// Window thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The host's level name; or, for a map level other than 161..163 with a
// notice, the notice with " ÿc4(name)" appended once when it fits. The tagged
// text is built in a buffer of its own (the notice is written by another
// thread) that the next call reuses.
const char16_t* GetLevelDisplayName(const AreaNameRecord* record);

}   // namespace mrvn

// Entered from host code (the level-name call, through its bridge): stdcall,
// nothing thrown.
// GetLevelDisplayName: declared from its bridge row in morvane/binding/Bridges.h.
