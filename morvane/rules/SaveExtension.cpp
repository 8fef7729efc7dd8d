// The save block's codec: no host call, no allocation.
#include "morvane/rules/SaveExtension.h"

#include <cstring>

#include "morvane/shared/GameHelpers.h"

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

SaveExtensionWrite WriteSaveExtension(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes,
                                      const SaveBlockKeep* keep) {
    SaveExtensionWrite result;
    if (keep != nullptr && keep->whole) {
        if (!Fits(cursor, keep->length)) {
            result.stoppedAt = kMagic;
            return result;
        }
        std::memcpy(cursor.at, keep->bytes, keep->length);
        cursor.at += keep->length;
        result.complete = true;
        return result;
    }
    if (!Fits(cursor, kSaveExtensionHeaderBytes)) {
        result.stoppedAt = kMagic;
        return result;
    }
    PutTag(cursor.at, kMagic);
    Put16(cursor.at, kSaveExtensionVersion);
    const uint8_t covered = keep != nullptr ? keep->covered : 0;
    for (int section = kSummonSection; section <= kSaveSections; ++section) {
        for (uint8_t r = 0; keep != nullptr && r < keep->runCount; ++r) {
            const SaveBlockRun& run = keep->runs[r];
            if (run.before != section) continue;
            if (!Fits(cursor, run.length)) {
                result.stoppedAt = section < kSaveSections ? kSaveSectionTags[section] : "the kept bytes";
                return result;
            }
            std::memcpy(cursor.at, keep->bytes + run.offset, run.length);
            cursor.at += run.length;
        }
        if (section == kSaveSections || (covered & (1u << section)) != 0) continue;
        bool written = false;
        switch (section) {
            case kSummonSection:
                // Without pet lists there is nothing to save; the next section follows.
                if (data != nullptr && data->petLists == nullptr) continue;
                written = WriteSummonSection(cursor, data, petTypes);
                break;
            case kFlagsSection: written = WriteFlagsSection(cursor, data); break;
            case kStatsSection: written = WriteStatsSection(cursor, data); break;
            case kHomeSection: written = WriteHomeSection(cursor, data); break;
            case kNoExpSection: written = WriteNoExpSection(cursor, data); break;
        }
        if (!written) {
            result.stoppedAt = kSaveSectionTags[section];
            return result;
        }
    }
    result.complete = true;
    return result;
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

namespace {

// The sections a block of `version` holds, in order.
int SectionsOf(uint16_t version, SaveSection (&out)[kSaveSections]) {
    int count = 0;
    for (int section = kSummonSection; section < kSaveSections; ++section)
        if (version >= kSaveExtensionHomeVersion || section < kHomeSection) out[count++] = SaveSection(section);
    return count;
}

// The size of the section at `at` when it is whole there (tag, count, every
// byte inside the image), else 0.
uint32_t SectionBytesAt(const uint8_t* image, uint32_t size, uint32_t at, SaveSection section, uint16_t version) {
    const SaveReadCursor cursor{image, size, at};
    const char* tag = kSaveSectionTags[section];
    switch (section) {
        case kSummonSection: {
            if (!HasSection(cursor, tag, SummonSectionBytes(0))) return 0;
            const uint32_t count = image[at + 2];
            if (count > kSavedSummonsPerSection || Left(cursor) < SummonSectionBytes(count)) return 0;
            return SummonSectionBytes(count);
        }
        case kFlagsSection: return HasSection(cursor, tag, kFlagsSectionBytes) ? kFlagsSectionBytes : 0;
        case kStatsSection: {
            const uint32_t bytes = version >= kSaveExtensionVersion ? kStatsSectionBytes : kOldStatsSectionBytes;
            return HasSection(cursor, tag, bytes) ? bytes : 0;
        }
        case kHomeSection: return HasSection(cursor, tag, kHomeSectionBytes) ? kHomeSectionBytes : 0;
        case kNoExpSection: return HasSection(cursor, tag, kNoExpSectionBytes) ? kNoExpSectionBytes : 0;
        case kSaveSections: break;
    }
    return 0;
}

// How well the sections from index `first` on stand at `at`: 0 when the
// first is not whole there; else twice the number of them that follow one
// another whole, plus 1 when all do and the last ends at the image's end.
int ChainScore(const uint8_t* image, uint32_t size, uint32_t at, const SaveSection* sections, int first, int count,
               uint16_t version) {
    uint32_t cursor = at;
    int whole = 0;
    for (int i = first; i < count; ++i, ++whole) {
        const uint32_t bytes = SectionBytesAt(image, size, cursor, sections[i], version);
        if (bytes == 0) return 2 * whole;
        cursor += bytes;
    }
    return 2 * whole + (cursor == size ? 1 : 0);
}

bool ReadSection(SaveReadCursor& cursor, PlayerData* data, SaveSection section, uint16_t version) {
    switch (section) {
        case kSummonSection: return ReadSummonSection(cursor, data);
        case kFlagsSection: return ReadFlagsSection(cursor, data);
        case kStatsSection: return ReadStatsSection(cursor, data, version);
        case kHomeSection: return ReadHomeSection(cursor, data);
        case kNoExpSection: return ReadNoExpSection(cursor, data);
        case kSaveSections: break;
    }
    return false;
}

void AddRun(SaveBlockKeep& keep, uint8_t before, uint32_t from, uint32_t to) {
    if (to > from) keep.runs[keep.runCount++] = SaveBlockRun{before, from, to - from};
}

}   // namespace

SaveExtensionRead ReadSaveExtension(const uint8_t* image, uint32_t size, uint32_t offset, PlayerData* data) {
    SaveExtensionRead result;
    if (data == nullptr || image == nullptr || offset > size || size - offset < kSaveExtensionHeaderBytes)
        return result;
    const uint8_t* header = image + offset;
    const bool magic = header[0] == static_cast<uint8_t>(kMagic[0]) && header[1] == static_cast<uint8_t>(kMagic[1]);
    uint16_t version = Get16(header + 2);
    const bool known = version >= kSaveExtensionFirstVersion && version <= kSaveExtensionVersion;
    // A damaged magic before a version this code reads and the first section.
    const bool damagedMagic =
        !magic && known && size - offset >= kSaveExtensionHeaderBytes + 2 && header[4] == 's' && header[5] == 'u';
    if (!magic && !damagedMagic) return result;
    result.version = version;
    // A version below the oldest is no version of a block (the scan's stays).
    if (version >= kSaveExtensionFirstVersion) data->saveExtensionVersion = version;
    result.keep.bytes = header;
    result.keep.length = size - offset;
    if (!known) {
        // Not this code's layout: nothing is read, and the block goes back as it came.
        result.keep.whole = true;
        result.unread = (1u << kSaveSections) - 1;
        result.stoppedAt = kSaveSectionTags[kSummonSection];
        result.stoppedOffset = offset;
        return result;
    }

    SaveSection sections[kSaveSections];
    const int count = SectionsOf(version, sections);
    uint32_t at = offset + kSaveExtensionHeaderBytes;
    for (int i = 0; i < count;) {
        SaveReadCursor cursor{image, size, at};
        if (ReadSection(cursor, data, sections[i], version)) {
            at = cursor.at;
            ++i;
            continue;
        }
        if (result.stoppedAt == nullptr) {
            result.stoppedAt = kSaveSectionTags[sections[i]];
            result.stoppedOffset = at;
        }
        // The first section from this one on that stands whole somewhere
        // further on, found by its tag, where the most sections follow it.
        int bestIndex = count;
        uint32_t bestAt = size;
        for (int j = i; j < count && bestIndex == count; ++j) {
            int bestScore = 0;
            for (uint32_t q = j == i ? at + 1 : at; q < size; ++q) {
                const int score = ChainScore(image, size, q, sections, j, count, version);
                if (score > bestScore) bestScore = score, bestIndex = j, bestAt = q;
            }
        }
        // Sections between are not read; their bytes, if any, are kept.
        const uint8_t before = bestIndex < count ? sections[bestIndex] : kSaveSections;
        for (int k = i; k < bestIndex; ++k) {
            result.unread |= static_cast<uint8_t>(1u << sections[k]);
            if (bestAt > at) result.keep.covered |= static_cast<uint8_t>(1u << sections[k]);
        }
        AddRun(result.keep, before, at - offset, bestAt - offset);
        at = bestAt;
        i = bestIndex;
    }
    // Bytes after the last section are kept too.
    AddRun(result.keep, kSaveSections, at - offset, size - offset);
    result.whole = result.unread == 0;
    return result;
}

}   // namespace mrvn
