// A player's slot flags (player data: the main flag and one per class-skill
// index) set for a number of frames by an area effect's skill and cleared by
// a timed event; the client is told each change.
#pragma once
#include <cstdint>
#include <type_traits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kMainSlotIndex = -1;

// Sets the flag of the skill's slot (the main flag when the skill is not of
// the player's class list, or its index is not one of the 33 flags) and
// schedules its end; see the hook below for what refuses.
uint32_t SetSkillSlotFlagForFrames(int32_t frames, Unit* unit, GameInstance* game, const SkillRecord* record);

}   // namespace mrvn

// Entered from host code, nothing thrown. Through inbound bridges (values in
// row order): frames, unit, game, record. 0 without game, unit or record or
// for frames of 0 or less; the record's skill id when that is 0 or the unit
// is not a player with a client; the town answer in town (but for skills 223
// and 228); else the scheduled event.
// AreaEffectHookA1CD9: declared from its bridge row in morvane/binding/Bridges.h.
// The same values in the order eax, edi, the stack value, ecx.
// AreaEffectHookA09E3: declared from its bridge row in morvane/binding/Bridges.h.

extern "C" {
// The flag's timed event: value 2 the index (-1 the main flag). For a player
// with a client the flag is cleared and the client told; an index outside -1
// to 32 changes and sends nothing.
// ClearPlayerSlotFlagCallback: declared from its row in Bridges.table (HostEdges.h).
}
