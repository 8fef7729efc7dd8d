// Positional sound volume; see PositionalSoundVolume.h.
#include "morvane/client/PositionalSoundVolume.h"

#include <bit>
#include <cmath>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientPacing.h"

namespace mrvn {

namespace {

constexpr int32_t kFullPercent = 100;
constexpr int64_t kFullByte = 255;
constexpr int32_t kCentredBias = 50;

// Sound ids the first client scale leaves alone (the interface's own sounds).
struct IdRange {
    int32_t first, last;
};
constexpr IdRange kUnscaledIds[] = {{1, 15}, {52, 71}, {4657, 4698}};

// A sound without a record reads as a record of zeroes: it carries nowhere
// and its own volume is 0.
const SoundRecord kNoRecord{};

bool IsUnscaledId(int32_t id) {
    for (const IdRange& range : kUnscaledIds)
        if (id >= range.first && id <= range.last) return true;
    return false;
}

// Products in 64 bits: the host's values are only read, never trusted to fit.
int32_t Scale(int32_t value, int64_t numerator, int64_t denominator) {
    return static_cast<int32_t>(value * numerator / denominator);
}

uint32_t FloatWord(float value) { return std::bit_cast<uint32_t>(value); }

// The sound's volume before distance: its base volume through D2Sound's
// volume, the client's two scales and the stereo bias.
int32_t MixedVolume(const PlayingSound& sound, const SoundSource& source, const SoundRecord& record) {
    const int32_t mixer = record.volumeGroup != 0 ? D2SOUND_Ord10011() : D2SOUND_Ord10001();
    int32_t v = Scale(source.baseVolume, mixer, kFullPercent);
    const int32_t effects = MRVN_HOST_VARIABLE(D2CLIENT_OffE1374);
    if (effects != kFullPercent && !IsUnscaledId(source.soundId)) v = Scale(v, effects, kFullPercent);
    const int32_t second = MRVN_HOST_VARIABLE(D2CLIENT_OffE1378);
    if (second != kFullPercent && record.unscaled == 0) v = Scale(v, second, kFullPercent);

    if (MRVN_HOST_VARIABLE(D2CLIENT_Off11C280) == 0) return v;
    const int32_t speakers = D2SOUND_Ord10059();
    if (speakers != 1 && speakers != 2) return v;
    const int32_t bias = D2SOUND_GetPositionalBias();
    if (bias == kCentredBias) return v;
    const int64_t b = (2 * static_cast<int64_t>(bias) - 100) / 3;
    if (sound.channel != nullptr && b > 0) v = Scale(v, kFullByte - b * kFullByte / kCentredBias, kFullByte);
    if ((sound.flags & kPositionedSound) != 0 && b < 0)
        v = Scale(v, kFullByte + b * kFullByte / kCentredBias, kFullByte);
    return v;
}

bool Unchanged(const PlayingSound& sound, const SoundSource& source, int32_t v) {
    const bool valueSame =
        source.channelValue == sound.channelValue || std::isnan(source.channelValue) || std::isnan(sound.channelValue);
    return v == sound.volume && valueSame && source.x == sound.x && source.y == sound.y && source.z == sound.z;
}

// Full volume within near, fading to 0 at far. At or beyond far it is 0,
// which also covers near == far (nothing is divided by 0).
int32_t AtDistance(int32_t v, double distance, SoundDistances distances) {
    if (!(distance > distances.nearDistance)) return v;
    if (distance >= distances.farDistance) return 0;
    return static_cast<int32_t>((distances.farDistance - distance) * v /
                                (distances.farDistance - distances.nearDistance));
}

}   // namespace

SoundDistances SoundDistancesOf(const SoundRecord* record) {
    if (record == nullptr) return {0, 0};
    switch (record->distanceClass) {
        case 0: return {60, 400};
        case 2: return {200, 1000};
        case 3: return {400, 1500};
        case 4: return {2000, 2000};
        default: return {60, 700};
    }
}

void ComputePositionalSoundVolume(PlayingSound* sound) {
    if (sound == nullptr || sound->source == nullptr) return;
    const SoundSource& source = *sound->source;
    const SoundRecord* found = SoundRecordOf(source.soundId);
    const SoundRecord& record = found != nullptr ? *found : kNoRecord;

    int32_t v = MixedVolume(*sound, source, record);
    if (Unchanged(*sound, source, v)) return;

    const double distance =
        std::sqrt(static_cast<double>(source.x) * source.x + static_cast<double>(source.y) * source.y);
    v = AtDistance(v, distance, SoundDistancesOf(found));
    int32_t stored = v;

    float px = source.x * kSoundPositionScale;
    const float py = source.y * kSoundPositionScale;
    const float pz = source.z * kSoundPositionScale;
    v = Scale(v, record.volume, kFullByte);

    const uint32_t channel = HostWord(sound->channel);
    if (sound->flags == 0) {
        // D2Sound places a plain sound against the listener: a factor and the
        // position to pan by, written through the two addresses.
        int32_t factor = 0;
        const uint32_t listener = MrvnOut_D2SOUND_Off8B50(0, &factor, &px, FloatWord(px), FloatWord(py), FloatWord(pz));
        MrvnOut_D2SOUND_Off6D80(listener, channel, FloatWord(px), static_cast<uint32_t>(v));
        v = Scale(v, factor, kFullByte);
        stored = factor;
    } else if ((sound->flags & kPositionedSound) != 0) {
        MrvnOut_D2SOUND_SetSoundPosition(channel, FloatWord(px), FloatWord(py), FloatWord(pz));
    }
    MrvnOut_D2SOUND_Off6CE0(channel, FloatWord(source.channelValue));
    D2SOUND_SetSoundVolume(sound->channel, v);

    sound->x = source.x;
    sound->y = source.y;
    sound->z = source.z;
    sound->channelValue = source.channelValue;
    sound->volume = stored;
}

}   // namespace mrvn

extern "C" void MRVN_STDCALL ComputePositionalSoundVolume(mrvn::PlayingSound* sound) {
    mrvn::ComputePositionalSoundVolume(sound);
}
