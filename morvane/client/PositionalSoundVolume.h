// The volume of a playing sound from where its source is: the host's mixing
// routine (D2Client+0x5D944, +0x8939E) hands each playing sound here, and the
// sound's channel gets its volume, position and value only when one changed.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Within `nearDistance` a sound keeps its full volume; from there it fades to
// nothing at `farDistance`.
struct SoundDistances {
    int32_t nearDistance;
    int32_t farDistance;
};
// By the record's distance class; 0 and 0 without a record.
SoundDistances SoundDistancesOf(const SoundRecord* record);

// The multiplier of a position before D2Sound gets it.
inline constexpr float kSoundPositionScale = 0.003125f;

void ComputePositionalSoundVolume(PlayingSound* sound);

}   // namespace mrvn

// Entered from host code through its inbound bridge (ebx: the playing sound),
// nothing thrown. The host's caller reads no answer from it (not confirmed
// against the host).
// ComputePositionalSoundVolume: declared from its bridge row in morvane/binding/Bridges.h.
