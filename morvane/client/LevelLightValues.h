// Level and light values the client asks for in the mod's areas: level ids
// remapped onto the host's own areas, the act's light stepped towards the
// level's value, the light cap by difficulty, and the game flag the host
// reads outside the town areas.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kLightCap = 90;
inline constexpr int32_t kTownAreaLightCaps[] = {75, 80, 85};   // by difficulty 0, 1, 2
inline constexpr int32_t kLightBandFirstLevel = 109;
inline constexpr int32_t kLightBandLastLevel = 138;
inline constexpr uint8_t kDarkLight = 120;
inline constexpr int32_t kDarkOverride = 128;

// The local player's level (the level of its room); -1 without a player or room.
int32_t ClientPlayerLevel();
// RemapLevelIdA, RemapLevelIdB: declared from their rows in Bridges.table (HostEdges.h).
// The host's step first, then the byte at `out` set for the player's act by
// the room's level; the host's answer is returned.
uint32_t StepLevelValueTowardsTarget(uint32_t eax, uint32_t ecx, Room* room, uint8_t* out, uint32_t a, uint32_t b,
                                     uint32_t c);
// GetLevelByteOverride: declared from its row in Bridges.table (HostEdges.h).
int32_t CapByDifficulty(int32_t value);
// GetOutsideTownGameFlag: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The remaps and the override replace
// calls of stdcall host routines with one stack value (the room, the act);
// ReturnZeroClient removes its one value. StepLevelValueTowardsTarget and
// CapByDifficulty are reached through their inbound bridges.
// ReturnZeroClient, RemapLevelIdA, RemapLevelIdB: declared from their rows in Bridges.table (HostEdges.h).
// StepLevelValueTowardsTarget: declared from its bridge row in morvane/binding/Bridges.h.
// GetLevelByteOverride: declared from its row in Bridges.table (HostEdges.h).
// CapByDifficulty: declared from its bridge row in morvane/binding/Bridges.h.
// GetOutsideTownGameFlag: declared from its row in Bridges.table (HostEdges.h).
