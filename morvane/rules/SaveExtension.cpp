// The save block's codec: no host call, no allocation.
#include "morvane/rules/SaveExtension.h"

#include <cstring>

#include "morvane/rules/GameHelpers.h"

namespace mrvn {

namespace {

constexpr char kMagic[2] = {'m', 'v'};

// Earned flag bits (+0x378) and the aura bits (+0x1B0) each one grants.
struct AuraGrant {
    uint32_t flag;
    uint32_t aura;
};
constexpr AuraGrant kAuraGrants[] = {{0x1, 0x8}, {0x2, 0x10}, {0x4, 0x2}, {0x8, 0x100}};

void Put8(uint8_t*& at, uint8_t value) { *at++ = value; }
void Put16(uint8_t*& at, uint16_t value) {
    Put8(at, static_cast<uint8_t>(value));
    Put8(at, static_cast<uint8_t>(value >> 8));
}
void Put32(uint8_t*& at, uint32_t value) {
    Put16(at, static_cast<uint16_t>(value));
    Put16(at, static_cast<uint16_t>(value >> 16));
}
void PutTag(uint8_t*& at, const char* tag) {
    Put8(at, static_cast<uint8_t>(tag[0]));
    Put8(at, static_cast<uint8_t>(tag[1]));
}

uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t Get32(const uint8_t* at) { return Get16(at) | (static_cast<uint32_t>(Get16(at + 2)) << 16); }

bool Fits(const SaveWriteCursor& cursor, uint32_t bytes) {
    return cursor.at != nullptr && cursor.at <= cursor.end && static_cast<uint32_t>(cursor.end - cursor.at) >= bytes;
}

// The bytes left from the cursor, 0 when it stands past the image.
uint32_t Left(const SaveReadCursor& cursor) { return cursor.at <= cursor.size ? cursor.size - cursor.at : 0; }

// The section's tag at the cursor with at least `bytes` (tag included) inside the image.
bool HasSection(const SaveReadCursor& cursor, const char* tag, uint32_t bytes) {
    if (cursor.image == nullptr || Left(cursor) < bytes || bytes < 2) return false;
    const uint8_t* at = cursor.image + cursor.at;
    return at[0] == static_cast<uint8_t>(tag[0]) && at[1] == static_cast<uint8_t>(tag[1]);
}

// The counters of a stats section in their order for the version: an old one
// lacks the two at +908 and +910.
bool CounterIsStored(int index, uint16_t version) {
    return version >= kSaveExtensionVersion || index < kFirstNewStatsCounter ||
           index >= kFirstNewStatsCounter + kNewStatsCounters;
}

}   // namespace

uint16_t SaveExtensionVersionAt(const uint8_t* image, uint32_t size, uint32_t offset) {
    if (image == nullptr || offset > size || size - offset < kSaveExtensionHeaderBytes) return 0;
    const uint8_t* at = image + offset;
    if (at[0] != static_cast<uint8_t>(kMagic[0]) || at[1] != static_cast<uint8_t>(kMagic[1])) return 0;
    const uint16_t version = Get16(at + 2);
    return version >= kSaveExtensionFirstVersion ? version : 0;
}

uint32_t FindSaveExtensionMarker(const uint8_t* image, uint32_t size) {
    if (image == nullptr || size < kSaveExtensionLowestOffset + kSaveExtensionHeaderBytes) return 0;
    for (uint32_t offset = size - kSaveExtensionHeaderBytes; offset >= kSaveExtensionLowestOffset; --offset)
        if (SaveExtensionVersionAt(image, size, offset) != 0) return offset;
    return 0;
}

bool WriteSummonSection(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes) {
    if (data == nullptr || data->petLists == nullptr) return false;
    uint8_t entries[kSavedSummonsPerSection][2];
    uint32_t count = 0;
    for (int32_t type = 0; type < petTypes && count < kSavedSummonsPerSection; ++type)
        for (const PetNode* node = data->petLists[type].first; node != nullptr && count < kSavedSummonsPerSection;
             node = node->next) {
            const int32_t slot = GetSummonSlotOfSkill(node->skillId);
            if (slot == 0) continue;
            entries[count][0] = static_cast<uint8_t>(slot);
            entries[count][1] = node->skillLevel;
            ++count;
        }
    if (!Fits(cursor, SummonSectionBytes(count))) return false;
    PutTag(cursor.at, "su");
    Put8(cursor.at, static_cast<uint8_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        Put8(cursor.at, entries[i][0]);
        Put8(cursor.at, entries[i][1]);
    }
    return true;
}

bool WriteFlagsSection(SaveWriteCursor& cursor, const PlayerData* data) {
    if (data == nullptr || !Fits(cursor, kFlagsSectionBytes)) return false;
    PutTag(cursor.at, "bk");
    Put32(cursor.at, data->earnedFlags);
    return true;
}

bool WriteStatsSection(SaveWriteCursor& cursor, const PlayerData* data) {
    if (data == nullptr || !Fits(cursor, kStatsSectionBytes)) return false;
    PutTag(cursor.at, "st");
    Put32(cursor.at, data->playedSeconds);
    Put32(cursor.at, data->monsterKills);
    for (uint16_t counter : data->killDeathCounters) Put16(cursor.at, counter);
    return true;
}

bool WriteHomeSection(SaveWriteCursor& cursor, const PlayerData* data) {
    if (data == nullptr || !Fits(cursor, kHomeSectionBytes)) return false;
    PutTag(cursor.at, "ht");
    Put8(cursor.at, data->homeAct);
    return true;
}

bool WriteNoExpSection(SaveWriteCursor& cursor, const PlayerData* data) {
    if (data == nullptr || !Fits(cursor, kNoExpSectionBytes)) return false;
    PutTag(cursor.at, "xp");
    Put8(cursor.at, static_cast<uint8_t>(data->noExperience));
    return true;
}

void WriteSaveExtension(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes) {
    if (!Fits(cursor, kSaveExtensionHeaderBytes)) return;
    PutTag(cursor.at, kMagic);
    Put16(cursor.at, kSaveExtensionVersion);
    // A section that does not fit is left out; the ones after it may still fit.
    WriteSummonSection(cursor, data, petTypes);
    WriteFlagsSection(cursor, data);
    WriteStatsSection(cursor, data);
    WriteHomeSection(cursor, data);
    WriteNoExpSection(cursor, data);
}

bool ReadSummonSection(SaveReadCursor& cursor, PlayerData* data) {
    if (data == nullptr || !HasSection(cursor, "su", SummonSectionBytes(0))) return false;
    const uint8_t* at = cursor.image + cursor.at;
    const uint32_t count = at[2];
    if (count > kSavedSummonsPerSection || Left(cursor) < SummonSectionBytes(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        data->savedSummons[i].slot = at[3 + 2 * i];
        data->savedSummons[i].level = at[4 + 2 * i];
    }
    cursor.at += SummonSectionBytes(count);
    return true;
}

bool ReadFlagsSection(SaveReadCursor& cursor, PlayerData* data) {
    if (data == nullptr || !HasSection(cursor, "bk", kFlagsSectionBytes)) return false;
    const uint32_t flags = Get32(cursor.image + cursor.at + 2);
    data->earnedFlags = flags;
    for (const AuraGrant& grant : kAuraGrants)
        if (flags & grant.flag) data->earnedAuras |= grant.aura;
    cursor.at += kFlagsSectionBytes;
    return true;
}

bool ReadStatsSection(SaveReadCursor& cursor, PlayerData* data, uint16_t version) {
    const uint32_t bytes = version >= kSaveExtensionVersion ? kStatsSectionBytes : kOldStatsSectionBytes;
    if (data == nullptr || !HasSection(cursor, "st", bytes)) return false;
    const uint8_t* at = cursor.image + cursor.at + 2;
    data->playedSeconds = Get32(at);
    data->monsterKills = Get32(at + 4);
    at += 8;
    for (int i = 0; i < kKillDeathCounters; ++i) {
        if (!CounterIsStored(i, version)) continue;
        data->killDeathCounters[i] = Get16(at);
        at += 2;
    }
    cursor.at += bytes;
    return true;
}

bool ReadHomeSection(SaveReadCursor& cursor, PlayerData* data) {
    if (data == nullptr || !HasSection(cursor, "ht", kHomeSectionBytes)) return false;
    data->homeAct = cursor.image[cursor.at + 2];
    cursor.at += kHomeSectionBytes;
    return true;
}

bool ReadNoExpSection(SaveReadCursor& cursor, PlayerData* data) {
    if (data == nullptr || !HasSection(cursor, "xp", kNoExpSectionBytes)) return false;
    data->noExperience = cursor.image[cursor.at + 2];
    cursor.at += kNoExpSectionBytes;
    return true;
}

SaveExtensionRead ReadSaveExtension(const uint8_t* image, uint32_t size, uint32_t offset, PlayerData* data) {
    SaveExtensionRead result;
    result.version = SaveExtensionVersionAt(image, size, offset);
    if (result.version == 0 || data == nullptr) return result;
    data->saveExtensionVersion = result.version;
    SaveReadCursor cursor{image, size, offset + kSaveExtensionHeaderBytes};
    const uint16_t version = result.version;
    struct Step {
        const char* tag;
        bool (*read)(SaveReadCursor&, PlayerData*, uint16_t);
        uint16_t from;
    };
    static constexpr Step kSteps[] = {
        {"su", [](SaveReadCursor& c, PlayerData* d, uint16_t) { return ReadSummonSection(c, d); }, 0},
        {"bk", [](SaveReadCursor& c, PlayerData* d, uint16_t) { return ReadFlagsSection(c, d); }, 0},
        {"st", [](SaveReadCursor& c, PlayerData* d, uint16_t v) { return ReadStatsSection(c, d, v); }, 0},
        {"ht", [](SaveReadCursor& c, PlayerData* d, uint16_t) { return ReadHomeSection(c, d); },
         kSaveExtensionHomeVersion},
        {"xp", [](SaveReadCursor& c, PlayerData* d, uint16_t) { return ReadNoExpSection(c, d); },
         kSaveExtensionHomeVersion},
    };
    for (const Step& step : kSteps) {
        if (version < step.from) continue;
        if (!step.read(cursor, data, version)) {
            result.stoppedAt = step.tag;
            result.stoppedOffset = cursor.at;
            return result;
        }
    }
    result.whole = true;
    return result;
}

}   // namespace mrvn
