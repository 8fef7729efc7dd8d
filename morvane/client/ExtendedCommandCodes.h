// The host's command-code handler with the mod's sound codes: codes 240-245
// play a sound on a unit of type code - 240, looked up by its id.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr uint32_t kFirstUnitSoundCode = 240;
inline constexpr uint32_t kLastUnitSoundCode = 248;
// The client keeps hash tables for unit types 0-5 only.
inline constexpr uint32_t kUnitHashTableTypes = 6;

// Codes below 240 are the host's (its answer); the others answer 0.
uint32_t HandleExtendedCommandCodes(uint32_t ebx, uint32_t id, uint32_t code, uint32_t esi, uint32_t sound);

}   // namespace mrvn

// Entered from host code through its inbound bridge (ebx, ecx the id, edx the
// code, esi, one stack value the sound id), nothing thrown.
// HandleExtendedCommandCodes: declared from its bridge row in morvane/binding/Bridges.h.
