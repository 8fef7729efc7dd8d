// Unit and skill checks of the client: units skipped or kept in the host's
// walks, the skill-use code, two stat values shown, tiles without an image
// left undrawn and the screen shake behind its setting.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kWarpTileKeptFlag = 0x2;
inline constexpr int32_t kSkillCodeUsable = 0;
inline constexpr int32_t kSkillCodeBusy = 8;
inline constexpr int32_t kSkillCodeRefused = 6;
inline constexpr uint8_t kSkillRecordUsableFlag = 0x20;
inline constexpr int64_t kScaledStatCap = 40;

uint32_t FilterUnitsWithSecondAreaRulesState(Unit* unit, uint32_t a, uint32_t b);
// SkipSpecialMonsters: declared from its row in Bridges.table (HostEdges.h).
uint32_t KeepWarpTileWithFlag2(uint32_t ebx, Unit* record, uint32_t value);
uint32_t SuppressInTownAreaLevels(uint32_t eax, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int32_t CheckSkillUsableClient(UnitSkill* skill, Unit* unit);
int32_t AdjustStatDisplayValue(uint32_t eax, uint32_t edi, Unit* unit, int32_t stat);
// Draws only a tile whose record has an image (+0x18); the host's answer or 0.
uint32_t DrawTileChecked(uint32_t ebx, const uint32_t (&values)[6]);
// GateScreenShake: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. SkipSpecialMonsters and
// GateScreenShake replace calls of stdcall host routines (four and two stack
// values); the others are reached through their inbound bridges.
// FilterUnitsWithSecondAreaRulesState: declared from its bridge row in morvane/binding/Bridges.h.
// SkipSpecialMonsters: declared from its row in Bridges.table (HostEdges.h).
// KeepWarpTileWithFlag2, SuppressInTownAreaLevels, CheckSkillUsableClient, AdjustStatDisplayValue, DrawTileChecked:
// declared from their bridge rows in morvane/binding/Bridges.h.
// GateScreenShake: declared from its row in Bridges.table (HostEdges.h).
