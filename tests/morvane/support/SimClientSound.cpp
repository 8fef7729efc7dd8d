// The client's sound table and D2Sound's mixer and channels in the world.
#include <bit>
#include <stdexcept>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/SimWorld.h"

namespace mrvn::testing {

// Gives the simulated client a sound-record table in world memory and a fixed pool of sound
// channels, and backs the host's sound-mixer routines with closures over that state.
// MakeSoundRecords must run before SoundRecordAt, which indexes the table it also publishes to the
// host variables. AddSoundChannel hands out channels in order. ChannelOf maps a host handle back
// to a channel by comparing the word address of each channel in use, so every setter ignores a
// handle that no added channel has. InstallSoundDefaults makes the getter routines answer the
// mixer_ fields and the setter routines write into the matching channel, turning float bits that
// arrive as words back into floats.
SoundRecord* SimClient::MakeSoundRecords(int32_t count) {
    // A zero or negative count would leave SoundRecordAt with no valid index, so the table is
    // refused before anything is allocated.
    if (count <= 0) throw std::logic_error("MakeSoundRecords: a table needs a record");
    soundRecords_ = world_.Allocate<SoundRecord>(sizeof(SoundRecord) * static_cast<size_t>(count));
    soundRecordCount_ = count;
    // Host code reads the same table, so a record filled through SoundRecordAt is what the host
    // sees at that index.
    MRVN_HOST_VARIABLE(D2CLIENT_SoundRecords) = reinterpret_cast<uint8_t*>(soundRecords_);
    MRVN_HOST_VARIABLE(D2CLIENT_SoundRecordCount) = count;
    return soundRecords_;
}

SoundRecord* SimClient::SoundRecordAt(int32_t id) {
    // For a table of 4, ids 0 to 3 are valid, while 4 or -1 throw.
    if (id < 0 || id >= soundRecordCount_) throw std::logic_error("SoundRecordAt: no such record in the table");
    return soundRecords_ + id;
}

SoundChannel* SimClient::AddSoundChannel() {
    // Once kSoundChannels channels have been added, the next add throws instead of writing past
    // channels_.
    if (channelCount_ == kSoundChannels) throw std::logic_error("AddSoundChannel: every channel is in use");
    return &channels_[channelCount_++];
}

SoundChannel* SimClient::ChannelOf(uint32_t handle) {
    for (int i = 0; i < channelCount_; ++i)
        if (ToWord(&channels_[i]) == handle) return &channels_[i];
    // An unknown handle answers null, and each setter below treats that as nothing to do.
    return nullptr;
}

// Floats reach the routines as their bits (through the bridges' words).
void SimClient::InstallSoundDefaults() {
    MRVN_STAND_IN(world_, D2SOUND_Ord10001, [this] { return mixer_.volume; });
    MRVN_STAND_IN(world_, D2SOUND_Ord10011, [this] { return mixer_.secondVolume; });
    MRVN_STAND_IN(world_, D2SOUND_Ord10059, [this] { return mixer_.speakers; });
    MRVN_STAND_IN(world_, D2SOUND_GetPositionalBias, [this] { return mixer_.bias; });
    MRVN_STAND_IN(world_, D2SOUND_SetSoundVolume, [this](void* channel, int32_t volume) {
        if (SoundChannel* found = ChannelOf(ToWord(channel))) found->volume = volume;
    });
    MRVN_STAND_IN_BRIDGED(world_, D2SOUND_SetSoundPosition,
                          [this](uint32_t channel, uint32_t x, uint32_t y, uint32_t z) {
                              if (SoundChannel* found = ChannelOf(channel)) {
                                  // The bridge passes each float as its 32-bit pattern, and
                                  // bit_cast restores it; for example, word 0x3F800000 becomes
                                  // 1.0f.
                                  found->position[0] = std::bit_cast<float>(x);
                                  found->position[1] = std::bit_cast<float>(y);
                                  found->position[2] = std::bit_cast<float>(z);
                                  // This flag lets a test tell an unset position apart from one at
                                  // the origin.
                                  found->positioned = true;
                              }
                          });
    MRVN_STAND_IN_BRIDGED(world_, D2SOUND_Off6CE0, [this](uint32_t channel, uint32_t value) {
        if (SoundChannel* found = ChannelOf(channel)) {
            found->value = std::bit_cast<float>(value);
            found->valueSet = true;
        }
    });
    MRVN_STAND_IN_BRIDGED(world_, D2SOUND_Off6D80,
                          [this](uint32_t listener, uint32_t channel, uint32_t pan, int32_t v) {
                              if (SoundChannel* found = ChannelOf(channel)) {
                                  found->listener = listener;
                                  found->pan = std::bit_cast<float>(pan);
                                  found->panVolume = v;
                              }
                          });
    MRVN_STAND_IN_BRIDGED(world_, D2SOUND_Off8B50,
                          [this](uint32_t, int32_t* factor, float* pan, uint32_t, uint32_t, uint32_t) {
                              // Either out pointer may be null, and only the ones given are
                              // filled; the return is the mixer's listener.
                              if (factor != nullptr) *factor = mixer_.factor;
                              if (pan != nullptr) *pan = mixer_.pan;
                              return mixer_.listener;
                          });
}

}   // namespace mrvn::testing
