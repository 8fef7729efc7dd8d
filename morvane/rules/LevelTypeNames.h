// The level-type column of the host's level data: a level type is named
// ("3 Dungeon") or given as a number.
#pragma once
#include <cstdint>
#include <map>
#include <string_view>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Name to id, 36 entries ("None" 0 to "5 Lava" 35); built at load, only read after.
extern const std::map<std::string_view, int32_t> LevelTypeNames;

// The id of a name in LevelTypeNames; else the text as a number (an optional
// minus and decimal digits, nothing else, within 32 bits); else 1. A null
// text gives 1.
int32_t ParseLevelTypeName(const char* text);

}   // namespace mrvn

// Entered from host code through its inbound bridge (the text in eax), nothing thrown.
// ParseLevelTypeName: declared from its bridge row in morvane/binding/Bridges.h.
