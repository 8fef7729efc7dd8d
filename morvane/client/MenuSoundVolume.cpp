/*
 * Sets the volume at two retargeted D2SOUND_SetSoundVolume calls: the menu music takes the music
 * setting in place of the value passed, while a menu sound gets one of two fixed volumes chosen
 * from its own record.
 */
#include "morvane/client/MenuSoundVolume.h"

#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/Settings.h"

namespace {
constexpr size_t kSoundValueOffset = 0x18;
}

void MRVN_STDCALL mrvn::ApplyMenuMusicVolume(void* sound, int32_t) {
    D2SOUND_SetSoundVolume(sound, gSettings.audio.options_music_volume.value);
}

// Without a sound record there is nothing to read: the host's volume stands.
void MRVN_STDCALL mrvn::ApplyMenuSoundVolume(void* sound, int32_t volume) {
    if (sound != nullptr) {
        int32_t value;
        // memcpy reads the int without assuming the record's alignment.
        std::memcpy(&value, static_cast<const uint8_t*>(sound) + kSoundValueOffset, sizeof value);
        volume = value < mrvn::kQuietSoundBelow ? mrvn::kQuietSoundVolume : mrvn::kLoudSoundVolume;
    }
    D2SOUND_SetSoundVolume(sound, volume);
}
