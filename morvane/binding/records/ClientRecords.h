// Records of the game client: the image-frame record its image draws take,
// the rectangle of its frame border, the launcher's game record, the record
// of the level-name display, the host's pick-up request, and the sound table,
// sources and playing sounds the positional volume reads.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

// An image and one of its frames, as the host's image draws take it. An
// item's inventory picture is one too: the host's item-image routine fills it
// and reads the byte at +4; its kind at +0x10 is 4 for the pictures whose
// type-221 items may be shown as refused.
#define MRVN_IMAGE_FRAME_ROWS(X) \
    X(frame, 0x00, int32_t)      \
    X(itemFlag, 0x04, uint8_t)   \
    X(kind, 0x10, int32_t)       \
    X(image, 0x34, void*)
MRVN_HOST_VIEW(ImageFrame, MRVN_IMAGE_FRAME_ROWS)
// The bytes own code reserves for one, zeroed: the host's size is not
// confirmed, so every field past the known ones stays zero.
inline constexpr size_t kImageFrameBytes = 0x48;

// The host's layout record of a belt type (D2COMMON_Ord10991): its slot count
// (four a row) and the left and top of its first slot. The record's size is
// not confirmed against the host: kBeltLayoutBytes are reserved for it.
#define MRVN_BELT_LAYOUT_ROWS(X) \
    X(slotCount, 0x04, int32_t)  \
    X(left, 0x08, int32_t)       \
    X(top, 0x10, int32_t)
MRVN_HOST_VIEW(BeltLayout, MRVN_BELT_LAYOUT_ROWS)
inline constexpr size_t kBeltLayoutBytes = 0x200;

// The rectangle the host's frame border is drawn around (its one register
// argument points at it). The order of the four edges is not confirmed
// against the host: Windows' RECT order is assumed.
#define MRVN_BORDER_RECT_ROWS(X) \
    X(left, 0x00, int32_t)       \
    X(top, 0x04, int32_t)        \
    X(right, 0x08, int32_t)      \
    X(bottom, 0x0C, int32_t)
MRVN_HOST_RECORD(BorderRect, 0x10, MRVN_BORDER_RECT_ROWS)

// The launcher's record of the game being joined (D2LAUNCH_GameInfo): whether
// its text at +0x1B is empty (only its first character is a row) and the
// game's difficulty (0 to 2).
#define MRVN_GAME_INFO_ROWS(X) \
    X(text, 0x1B, char)        \
    X(difficulty, 0x20C, uint8_t)
MRVN_HOST_VIEW(GameInfo, MRVN_GAME_INFO_ROWS)

// The record the host's level-name display holds (in ebp) where it asks for a
// level's name: a kind at +4 (59 always takes the host's plain name) and a
// record whose byte +4 is the level id. Nothing else of either is known.
#define MRVN_AREA_NAME_LEVEL_ROWS(X) X(levelId, 0x04, uint8_t)
MRVN_HOST_VIEW(AreaNameLevel, MRVN_AREA_NAME_LEVEL_ROWS)
inline constexpr int32_t kAreaNamePlainKind = 59;
#define MRVN_AREA_NAME_RECORD_ROWS(X) \
    X(kind, 0x04, int32_t)            \
    X(level, 0x14, AreaNameLevel*)
MRVN_HOST_VIEW(AreaNameRecord, MRVN_AREA_NAME_RECORD_ROWS)

// The record the host's skill-message routine (D2CLIENT_Off1B7F0) takes: a
// pointer at +0x1C to the message's 16-bit skill id. Nothing else of it is
// known.
#define MRVN_SKILL_MESSAGE_RECORD_ROWS(X) X(skillId, 0x1C, const uint16_t*)
MRVN_HOST_VIEW(SkillMessageRecord, MRVN_SKILL_MESSAGE_RECORD_ROWS)

// The client record D2CLIENT_Off11B980 points to: a flag byte at +0x1EB whose
// bit 2 the host asks for outside the town areas.
inline constexpr uint8_t kOutsideTownGameFlag = 0x4;
#define MRVN_CLIENT_GAME_FLAGS_ROWS(X) X(flags, 0x1EB, uint8_t)
MRVN_HOST_VIEW(ClientGameFlags, MRVN_CLIENT_GAME_FLAGS_ROWS)

// The host's own client message asking the server to pick up a unit (an item
// on the ground): 13 bytes on the wire.
inline constexpr uint8_t kPickUpRequestId = 0x16;
#define MRVN_PICK_UP_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)             \
    X(unitType, 0x01, uint32_t)      \
    X(unitId, 0x05, uint32_t)        \
    X(zero, 0x09, uint32_t)
MRVN_HOST_RECORD(PickUpRequest, 13, MRVN_PICK_UP_REQUEST_ROWS)

// A sound's record in the host's sound table (D2CLIENT_SoundRecords, 142
// bytes each): its file name at +0, its own volume (0-255), the class that
// sets how far it carries (unaligned), a byte that keeps it out of the second
// client volume scale and one that mixes it with D2Sound's second volume.
#define MRVN_SOUND_RECORD_ROWS(X)   \
    X(name, 0x00, char)             \
    X(volume, 0x3C, uint8_t)        \
    X(distanceClass, 0x47, int32_t) \
    X(unscaled, 0x52, uint8_t)      \
    X(volumeGroup, 0x53, uint8_t)
MRVN_HOST_RECORD(SoundRecord, 142, MRVN_SOUND_RECORD_ROWS)

// The source a playing sound belongs to: its sound id, its position relative
// to the listener, its base volume and a value the host hands its channel.
#define MRVN_SOUND_SOURCE_ROWS(X) \
    X(soundId, 0x04, int32_t)     \
    X(x, 0x0C, float)             \
    X(y, 0x10, float)             \
    X(z, 0x14, float)             \
    X(baseVolume, 0x1C, int32_t)  \
    X(channelValue, 0x20, float)
MRVN_HOST_VIEW(SoundSource, MRVN_SOUND_SOURCE_ROWS)

// A playing sound: its D2Sound channel, whether it is positioned (bit 1 of
// the flags; 0 is a plain sound), its source, and the values last handed to
// the channel (for a plain sound the volume slot holds the listener factor).
inline constexpr int32_t kPositionedSound = 0x2;
#define MRVN_PLAYING_SOUND_ROWS(X) \
    X(channel, 0x00, void*)        \
    X(flags, 0x04, int32_t)        \
    X(source, 0x08, SoundSource*)  \
    X(x, 0x0C, float)              \
    X(y, 0x10, float)              \
    X(z, 0x14, float)              \
    X(volume, 0x18, int32_t)       \
    X(channelValue, 0x1C, float)
MRVN_HOST_VIEW(PlayingSound, MRVN_PLAYING_SOUND_ROWS)

}   // namespace mrvn
