// The volumes D2Sound gives the menu's music and sounds, at two of its calls
// of D2SOUND_SetSoundVolume that are retargeted here. Each takes the call's
// two values and hands the sound on with the mod's volume (stdcall, as the
// catalogue row of the host routine; not confirmed against the host).
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {
inline constexpr int32_t kQuietSoundBelow = 3500;   // the sound record's value at +0x18
inline constexpr int32_t kQuietSoundVolume = 150;
inline constexpr int32_t kLoudSoundVolume = 64;
}   // namespace mrvn

extern "C" {
// The menu music plays at the options_music_volume setting.
// ApplyMenuMusicVolume: declared from its row in Bridges.table (HostEdges.h).
// 150 for a sound whose value at +0x18 is below 3,500, else 64.
// ApplyMenuSoundVolume: declared from its row in Bridges.table (HostEdges.h).
}
