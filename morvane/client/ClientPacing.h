// Client hooks that pace the host: the sound throttle in front of the host's
// sound start, the action-rate watch in front of one of its per-action
// routines, and the wide-screen offsets of the 1068-wide layout.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kSoundSlots = 8192;
inline constexpr uint32_t kSoundSlotMs = 50;
inline constexpr int32_t kSoundRecordSize = sizeof(SoundRecord);
inline constexpr int32_t kSharedWindowFirstId = 72;
inline constexpr int32_t kSharedWindowLastId = 204;
inline constexpr uint32_t kSharedWindowMs = 1000;
inline constexpr uint32_t kNeutralWindowMs = 500;
inline constexpr uint32_t kGetHitWindowMs = 500;
inline constexpr uint32_t kAttackWindowMs = 250;
inline constexpr uint32_t kActionWindowMs = 250;
inline constexpr int32_t kActionsPerWindow = 200;
inline constexpr int32_t kWideScreenWidth = 1068;

// 0 when the request's sound is still inside its slot or its group's window,
// else the host's sound start's answer for it.
// ThrottleSoundPlayback: declared from its row in Bridges.table (HostEdges.h).
// Counts the local player's calls per window and warns the server when more
// than 200 fall into one; then the host's routine with both values.
// WatchActionRate, AdjustWideScreenOffsets, AdjustWideLayoutAndQuery: declared from their rows in Bridges.table
// (HostEdges.h).
// Forgets every slot and window (a new process starts with none).
void ResetSoundThrottle();
// The sound's record: its own for an id the table holds, else the first one;
// null without a sound table.
const SoundRecord* SoundRecordOf(int32_t id);

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw. The throttle and the watch replace
// calls of stdcall host routines (one and two stack values); the two
// wide-screen hooks are new calls without values.
// ThrottleSoundPlayback, WatchActionRate, AdjustWideScreenOffsets, AdjustWideLayoutAndQuery: declared from their rows
// in Bridges.table (HostEdges.h).
