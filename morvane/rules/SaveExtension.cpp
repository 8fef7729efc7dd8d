// The save block's codec: no host call, no allocation.
#include "morvane/rules/SaveExtension.h"

#include <algorithm>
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
    // A value the reader refuses would not be read at the next load.
    Put8(cursor.at, data->homeAct <= kLastSavedHomeAct ? data->homeAct : 0);
    return true;
}

bool WriteNoExpSection(SaveWriteCursor& cursor, const PlayerData* data) {
    if (data == nullptr || !Fits(cursor, kNoExpSectionBytes)) return false;
    PutTag(cursor.at, "xp");
    Put8(cursor.at, data->noExperience != 0 ? 1 : 0);
    return true;
}

namespace {

SaveExtensionWrite WriteBlock(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes,
                              const SaveBlockKeep* keep) {
    SaveExtensionWrite result;
    if (keep != nullptr && keep->whole) {
        if (!Fits(cursor, keep->length)) {
            result.stoppedAt = "mv";
            return result;
        }
        std::memcpy(cursor.at, keep->bytes, keep->length);
        cursor.at += keep->length;
        result.complete = true;
        return result;
    }
    if (!Fits(cursor, kSaveExtensionHeaderBytes)) {
        result.stoppedAt = "mv";
        return result;
    }
    PutTag(cursor.at, kMagic);
    Put16(cursor.at, kSaveExtensionVersion);
    const uint8_t covered = keep != nullptr ? keep->covered : 0;
    // The runs kept after `after`, in their order; false when one does not fit.
    auto writeRuns = [&](uint8_t after, const char* next) {
        for (uint8_t r = 0; keep != nullptr && r < keep->runCount; ++r) {
            const SaveBlockRun& run = keep->runs[r];
            if (run.after != after) continue;
            if (!Fits(cursor, run.length)) {
                result.stoppedAt = next;
                return false;
            }
            std::memcpy(cursor.at, keep->bytes + run.offset, run.length);
            cursor.at += run.length;
        }
        return true;
    };
    if (!writeRuns(kRunAfterHeader, kSaveSectionTags[kSummonSection])) return result;
    for (int section = kSummonSection; section < kSaveSections; ++section) {
        if ((covered & (1u << section)) == 0) {
            bool written = false;
            switch (section) {
                case kSummonSection:
                    // Without pet lists there is nothing to save; the next section follows.
                    written =
                        (data != nullptr && data->petLists == nullptr) || WriteSummonSection(cursor, data, petTypes);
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
        const char* next = section + 1 < kSaveSections ? kSaveSectionTags[section + 1] : "the kept bytes";
        if (!writeRuns(static_cast<uint8_t>(section), next)) return result;
    }
    result.complete = true;
    return result;
}

// The fields of one section are the same in two records.
bool SameSectionFields(const PlayerData* a, const PlayerData* b, int section) {
    switch (section) {
        case kSummonSection: return std::memcmp(&a->savedSummons, &b->savedSummons, sizeof a->savedSummons) == 0;
        case kFlagsSection: return a->earnedFlags == b->earnedFlags;
        case kStatsSection:
            return a->playedSeconds == b->playedSeconds && a->monsterKills == b->monsterKills &&
                   std::memcmp(&a->killDeathCounters, &b->killDeathCounters, sizeof a->killDeathCounters) == 0;
        case kHomeSection: return a->homeAct == b->homeAct;
        case kNoExpSection: return a->noExperience == b->noExperience;
    }
    return false;
}

// Far more than the largest block this code writes (4 + 259 + 6 + 44 + 3 + 3).
constexpr uint32_t kLargestWrittenBlock = 320;

// The block written with kept runs reads back as the session wrote it: every
// section written from the session with the values the same block without
// kept bytes reads, and the same sections kept.
bool ReadsAsWritten(const uint8_t* block, uint32_t length, const PlayerData* data, int32_t petTypes, uint8_t covered) {
    uint8_t plain[kLargestWrittenBlock];
    SaveWriteCursor cursor{plain, plain + sizeof plain};
    if (!WriteBlock(cursor, data, petTypes, nullptr).complete) return true;   // nothing to hold it against
    alignas(8) uint8_t expected[kPlayerDataSize] = {};
    alignas(8) uint8_t found[kPlayerDataSize] = {};
    auto* expectedData = reinterpret_cast<PlayerData*>(expected);
    auto* foundData = reinterpret_cast<PlayerData*>(found);
    const SaveExtensionRead plainRead =
        ReadSaveExtension(plain, static_cast<uint32_t>(cursor.at - plain), 0, expectedData);
    const SaveExtensionRead keptRead = ReadSaveExtension(block, length, 0, foundData);
    if (keptRead.keep.covered != covered) return false;   // the next save would keep otherwise
    for (int section = kSummonSection; section < kSaveSections; ++section) {
        const auto bit = static_cast<uint8_t>(1u << section);
        if (covered & bit) {
            if (!(keptRead.unread & bit)) return false;
            continue;
        }
        if (plainRead.unread & bit) continue;   // not written ("su" without pet lists)
        if ((keptRead.unread & bit) || !SameSectionFields(expectedData, foundData, section)) return false;
    }
    return true;
}

}   // namespace

SaveExtensionWrite WriteSaveExtension(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes,
                                      const SaveBlockKeep* keep) {
    uint8_t* const start = cursor.at;
    SaveExtensionWrite result = WriteBlock(cursor, data, petTypes, keep);
    if (keep == nullptr || keep->whole || keep->runCount == 0 || !result.complete || data == nullptr) return result;
    if (ReadsAsWritten(start, static_cast<uint32_t>(cursor.at - start), data, petTypes, keep->covered)) return result;
    cursor.at = start;
    result = WriteBlock(cursor, data, petTypes, nullptr);
    result.keptLeftOut = true;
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
    if (data == nullptr || !HasSection(cursor, "ht", kHomeSectionBytes) ||
        cursor.image[cursor.at + 2] > kLastSavedHomeAct)
        return false;
    data->homeAct = cursor.image[cursor.at + 2];
    cursor.at += kHomeSectionBytes;
    return true;
}

bool ReadNoExpSection(SaveReadCursor& cursor, PlayerData* data) {
    if (data == nullptr || !HasSection(cursor, "xp", kNoExpSectionBytes) ||
        cursor.image[cursor.at + 2] > kLastNoExpValue)
        return false;
    data->noExperience = cursor.image[cursor.at + 2];
    cursor.at += kNoExpSectionBytes;
    return true;
}

namespace {

bool IsReadableVersion(uint16_t version) {
    return version >= kSaveExtensionFirstVersion && version <= kSaveExtensionVersion;
}

// The sections a block of `version` holds, in order.
int SectionsOf(uint16_t version, SaveSection (&out)[kSaveSections]) {
    int count = 0;
    for (int section = kSummonSection; section < kSaveSections; ++section)
        if (version >= kSaveExtensionHomeVersion || section < kHomeSection) out[count++] = SaveSection(section);
    return count;
}

uint32_t StatsBytes(uint16_t version) {
    return version >= kSaveExtensionVersion ? kStatsSectionBytes : kOldStatsSectionBytes;
}

// The fewest bytes a section takes (with its tag), where a run is measured
// for the sections it holds.
uint32_t LeastSectionBytes(SaveSection section, uint16_t version) {
    switch (section) {
        case kSummonSection: return SummonSectionBytes(0);
        case kFlagsSection: return kFlagsSectionBytes;
        case kStatsSection: return StatsBytes(version);
        case kHomeSection: return kHomeSectionBytes;
        case kNoExpSection: return kNoExpSectionBytes;
        case kSaveSections: break;
    }
    return 0;
}

// The size of the section at `at` when it is whole there (tag, count, every
// byte inside the image, every summon slot one the writer writes), else 0.
uint32_t SectionBytesAt(const uint8_t* image, uint32_t size, uint32_t at, SaveSection section, uint16_t version) {
    const SaveReadCursor cursor{image, size, at};
    const char* tag = kSaveSectionTags[section];
    switch (section) {
        case kSummonSection: {
            if (!HasSection(cursor, tag, SummonSectionBytes(0))) return 0;
            const uint32_t count = image[at + 2];
            if (count > kSavedSummonsPerSection || Left(cursor) < SummonSectionBytes(count)) return 0;
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t slot = image[at + 3 + 2 * i];
                if (slot == 0 || slot > kSummonSlots) return 0;
            }
            return SummonSectionBytes(count);
        }
        case kFlagsSection: return HasSection(cursor, tag, kFlagsSectionBytes) ? kFlagsSectionBytes : 0;
        case kStatsSection: return HasSection(cursor, tag, StatsBytes(version)) ? StatsBytes(version) : 0;
        case kHomeSection:
            return HasSection(cursor, tag, kHomeSectionBytes) && image[at + 2] <= kLastSavedHomeAct ? kHomeSectionBytes
                                                                                                    : 0;
        case kNoExpSection:
            return HasSection(cursor, tag, kNoExpSectionBytes) && image[at + 2] <= kLastNoExpValue ? kNoExpSectionBytes
                                                                                                   : 0;
        case kSaveSections: break;
    }
    return 0;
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

// ---- the best reading of a block ----------------------------------------------------------------
//
// A placement is a section where its tag stands and it is whole. A reading
// takes placements of distinct sections in their order, none overlapping the
// next, with the bytes between kept. Readings are compared by:
// 1. the sections read;
// 2. how often the reading is contradicted: a section it reads holds, from
//    inside its bytes, a placement of a section it skips that ends exactly
//    where the next section read begins (or, for the last section, where the
//    image ends, inside a section that does not). That is a section whose
//    length is wrong swallowing the next one rather than a section that lost
//    all its bytes;
// 3. its runs of kept bytes that hold no section it skips (between two
//    sections read that follow one another in the order): bytes no section
//    accounts for;
// 4. its longest chain: placements that follow one another without a byte
//    between, the header's end and the image's end counted as links. A
//    section that a longer chain contradicts is the damaged one (bk and st
//    swapped: su, bk, ht, xp keep the moved st, where su, st, ht, xp would
//    keep bk; a "st" spelled in bk's values before a cut st is not read);
// 5. the fewest bytes kept.
// The best reading then gives way where it reads sections only from inside
// another's values (BestReadingOf).
// One pass over the placements in the order of their offsets keeps, for each
// placement and each length of the chain it ends, the best reading that ends
// there: that length is all a later choice depends on.

// The tag of a section at `at`, before `limit`.
bool TagAt(const uint8_t* image, uint32_t limit, uint32_t at, SaveSection section) {
    const char* tag = kSaveSectionTags[section];
    return at + 2 <= limit && image[at] == static_cast<uint8_t>(tag[0]) &&
           image[at + 1] == static_cast<uint8_t>(tag[1]);
}

// What a section whose tag stands at `at` claims: its size by its count
// ("su") or its version; `capped`: at most up to `limit`.
uint32_t ClaimedBytes(const uint8_t* image, uint32_t limit, uint32_t at, SaveSection section, uint16_t version,
                      bool capped = true) {
    uint32_t bytes = LeastSectionBytes(section, version);
    if (section == kSummonSection && at + 3 <= limit && image[at + 2] <= kSavedSummonsPerSection)
        bytes = SummonSectionBytes(image[at + 2]);
    return capped ? std::min(bytes, limit - at) : bytes;
}

// A tag whose section may be there, cut or whole: a summon count of at most
// 128 whose entries inside the image name summon slots (another section's tag
// claims its size whatever follows).
bool ClaimsPlausibly(const uint8_t* image, uint32_t size, uint32_t at, SaveSection section) {
    if (section != kSummonSection) return true;
    if (at + 3 > size || image[at + 2] > kSavedSummonsPerSection) return false;
    for (uint32_t i = 0, entry = at + 3; i < image[at + 2] && entry < size; ++i, entry += 2)
        if (image[entry] == 0 || image[entry] > kSummonSlots) return false;
    return true;
}

bool HoldsSection(uint16_t version, int section) {
    return version >= kSaveExtensionHomeVersion || section < kHomeSection;
}

// Far more tag-shaped byte pairs than any block holds; an image with more
// after the block's start is not one this system wrote, and the first ones are used.
constexpr int kMaxPlacements = 256;
// A chain's links: the header, the sections (the image's end is added at the end).
constexpr int kMaxChain = kSaveSections + 1;

struct Placement {
    uint8_t index;   // into the version's sections
    bool nested;     // lies wholly inside another placement, among its values
    uint32_t start, end;
};

// How good a reading is, in the order above.
struct ReadingKey {
    int count = 0;
    int contradicted = 0;
    int junk = 0;
    int longest = 0;
    uint32_t kept = 0;
    bool BetterThan(const ReadingKey& other) const {
        if (count != other.count) return count > other.count;
        if (contradicted != other.contradicted) return contradicted < other.contradicted;
        if (junk != other.junk) return junk < other.junk;
        if (longest != other.longest) return longest > other.longest;
        return kept < other.kept;
    }
};

// The best reading ending at a placement with a given chain length.
struct Partial {
    ReadingKey key;   // count 0: none
    int16_t previous = -1;
    uint8_t previousChain = 0;
};

struct Reading {
    uint16_t version = 0;
    ReadingKey key;
    bool adjacentPair = false;   // two sections read follow one another
    int nestedReads = 0;         // sections read from inside another placement
    bool read[kSaveSections] = {};
    bool nested[kSaveSections] = {};
    uint32_t start[kSaveSections] = {}, end[kSaveSections] = {};
};

// The placements starting inside `from`, of sections between `from`'s and
// `toIndex` in the order, that end at `toStart`.
int Contradictions(const Placement* placements, int count, int from, int toIndex, uint32_t toStart, uint32_t size) {
    const Placement& outer = placements[from];
    // At the image's end a cut explains as much: only a skipped last section
    // that ends the block there, inside a section that does not, contradicts
    // (a section ending at the image's end holds values that may spell one).
    const bool atEnd = toStart == size;
    if (atEnd && outer.end == size) return 0;
    int found = 0;
    for (int i = from + 1; i < count && placements[i].start < outer.end; ++i) {
        const Placement& inner = placements[i];
        if (inner.end == toStart && inner.index > outer.index && inner.index < toIndex &&
            (!atEnd || inner.index == toIndex - 1))
            ++found;
    }
    return found;
}

// `withoutNested`: leaves out every placement that lies wholly inside
// another (a section read from another's values).
Reading BestReading(const uint8_t* image, uint32_t size, uint32_t headerEnd, uint16_t version, bool withoutNested) {
    Reading reading;
    reading.version = version;
    reading.key.kept = size - headerEnd;
    SaveSection sections[kSaveSections];
    const int sectionCount = SectionsOf(version, sections);

    Placement placements[kMaxPlacements];
    int placementCount = 0;
    for (uint32_t at = headerEnd; at + 2 <= size && placementCount < kMaxPlacements; ++at)
        for (int i = 0; i < sectionCount && placementCount < kMaxPlacements; ++i)
            if (const uint32_t bytes = SectionBytesAt(image, size, at, sections[i], version))
                placements[placementCount++] = Placement{static_cast<uint8_t>(i), false, at, at + bytes};
    // Inside what a tag before it claims (a whole section, or one cut or
    // damaged, at its size): possibly among that section's values.
    uint32_t claimEnd = 0;   // the furthest claim of the tags before `at`
    int next = 0;
    for (uint32_t at = headerEnd; at + 2 <= size && next < placementCount; ++at) {
        for (; next < placementCount && placements[next].start == at; ++next)
            placements[next].nested = placements[next].end <= claimEnd;
        for (int section = kSummonSection; section < kSaveSections; ++section)
            if (TagAt(image, size, at, SaveSection(section)) && ClaimsPlausibly(image, size, at, SaveSection(section)))
                claimEnd = std::max(claimEnd, at + ClaimedBytes(image, size, at, SaveSection(section), version, false));
    }
    if (withoutNested) {
        int kept = 0;
        for (int p = 0; p < placementCount; ++p)
            if (!placements[p].nested) placements[kept++] = placements[p];
        placementCount = kept;
    }

    // best[p][chain - 1]
    Partial best[kMaxPlacements][kMaxChain];
    int bestPlacement = -1, bestChain = 0;
    for (int p = 0; p < placementCount; ++p) {
        const Placement& here = placements[p];
        const int first = here.start == headerEnd ? 2 : 1;   // the header's end as a link
        const int junkFirst = here.start > headerEnd && here.index == 0 ? 1 : 0;
        best[p][first - 1] = Partial{ReadingKey{1, 0, junkFirst, first, here.start - headerEnd}, -1, 0};
        for (int q = 0; q < p; ++q) {
            const Placement& before = placements[q];
            if (before.index >= here.index || before.end > here.start) continue;
            const int contradicted = Contradictions(placements, placementCount, q, here.index, here.start, size);
            for (int chain = 1; chain <= kMaxChain; ++chain) {
                const ReadingKey& from = best[q][chain - 1].key;
                if (from.count == 0) continue;
                const int next = before.end == here.start ? chain + 1 : 1;
                if (next > kMaxChain) continue;
                const int junk = here.start > before.end && here.index == before.index + 1 ? 1 : 0;
                const ReadingKey key{from.count + 1, from.contradicted + contradicted, from.junk + junk,
                                     std::max(from.longest, next), from.kept + (here.start - before.end)};
                if (key.BetterThan(best[p][next - 1].key))
                    best[p][next - 1] = Partial{key, static_cast<int16_t>(q), static_cast<uint8_t>(chain)};
            }
        }
        const int contradictedAtEnd = Contradictions(placements, placementCount, p, sectionCount, size, size);
        for (int chain = 1; chain <= kMaxChain; ++chain) {
            ReadingKey key = best[p][chain - 1].key;
            if (key.count == 0) continue;
            key.contradicted += contradictedAtEnd;
            if (here.end < size && here.index == sectionCount - 1) ++key.junk;
            if (here.end == size) key.longest = std::max(key.longest, chain + 1);   // the image's end as a link
            key.kept += size - here.end;
            if (key.BetterThan(reading.key)) reading.key = key, bestPlacement = p, bestChain = chain;
        }
    }
    for (int p = bestPlacement, chain = bestChain; p >= 0;) {
        const Placement& placement = placements[p];
        const SaveSection section = sections[placement.index];
        reading.read[section] = true;
        reading.start[section] = placement.start;
        reading.end[section] = placement.end;
        if (placement.nested) ++reading.nestedReads, reading.nested[section] = true;
        const Partial& partial = best[p][chain - 1];
        if (partial.previous >= 0 && placements[partial.previous].end == placement.start) reading.adjacentPair = true;
        p = partial.previous;
        chain = partial.previousChain;
    }
    return reading;
}

// The size of a home act or no-experience section whose tag stands at `at`
// with its value byte before `limit` but whose value is out of range (the
// only fault a section of fixed size can have once its tag and bytes
// stand); 0 for any other section. A summon section's size hangs on its
// count, so a slot out of range may as well be a count that is wrong.
uint32_t ValueFaultBytes(const uint8_t* image, uint32_t limit, uint32_t at, SaveSection section) {
    if (section != kHomeSection && section != kNoExpSection) return 0;
    const uint32_t bytes = section == kHomeSection ? kHomeSectionBytes : kNoExpSectionBytes;
    const uint8_t last = section == kHomeSection ? kLastSavedHomeAct : kLastNoExpValue;
    if (!TagAt(image, limit, at, section) || limit - at < bytes || image[at + 2] <= last) return 0;
    return bytes;
}

// A gap of a reading (between two sections read, the header and the first,
// or the last and the image's end), walked from its start one section's
// bytes at a time: a section whole there (out of the order, or a second
// copy), or the tag of a section due there (one the reading skips, between
// the two it reads) whose bytes are damaged or cut, or whose value alone is
// out of range. The first byte that begins neither ends the walk: the rest
// holds no section.
struct GapSpan {
    uint32_t start, end;
};
struct GapWalk {
    uint8_t covered = 0;        // sections the reading skips, found: kept
    uint32_t unexplained = 0;   // bytes after the walk stopped
    int claimCount = 0;         // what the sections found claim (past the gap's end too)
    GapSpan claims[kMaxKeptRuns];
    // Copies of sections the save writes from the session, and sections due
    // there whose only fault is their value (the save writes them too).
    int staleCount = 0;
    GapSpan stale[kMaxKeptRuns];
};

void WalkGap(const uint8_t* image, uint32_t size, uint32_t from, uint32_t to, const Reading& reading,
             const SaveSection* sections, int firstDue, int upTo, GapWalk& walk) {
    uint32_t p = from;
    int due = firstDue;
    auto note = [](GapSpan* spans, int& count, uint32_t start, uint32_t end) {
        if (count < kMaxKeptRuns) spans[count++] = GapSpan{start, end};
    };
    while (p < to) {
        int whole = -1;
        uint32_t bytes = 0;
        for (int section = kSummonSection; section < kSaveSections && whole < 0; ++section)
            if ((bytes = SectionBytesAt(image, to, p, SaveSection(section), reading.version)) != 0) whole = section;
        if (whole >= 0) {
            if (reading.read[whole] || !HoldsSection(reading.version, whole)) {
                note(walk.stale, walk.staleCount, p, p + bytes);
            } else {
                walk.covered |= static_cast<uint8_t>(1u << whole);
                note(walk.claims, walk.claimCount, p, p + bytes);
                for (int i = due; i < upTo; ++i)
                    if (sections[i] == whole) due = i + 1;
            }
            p += bytes;
            continue;
        }
        int found = -1;
        for (int i = due; i < upTo && found < 0; ++i)
            if (TagAt(image, to, p, sections[i])) found = i;
        SaveSection section = kSaveSections;
        if (found >= 0) {
            section = sections[found];
            due = found + 1;
            if (const uint32_t bytes = ValueFaultBytes(image, to, p, section)) {
                // Whole where it is due but for a value no build writes: not
                // read, and written from the session's values like a stale copy.
                note(walk.claims, walk.claimCount, p, p + bytes);
                note(walk.stale, walk.staleCount, p, p + bytes);
                p += bytes;
                continue;
            }
        } else {
            // A skipped section out of its order, not whole (an older layout's size, or damaged).
            for (int s = kSummonSection; s < kSaveSections && section == kSaveSections; ++s)
                if (!reading.read[s] && HoldsSection(reading.version, s) && TagAt(image, to, p, SaveSection(s)))
                    section = SaveSection(s);
        }
        if (section == kSaveSections) break;
        walk.covered |= static_cast<uint8_t>(1u << section);
        note(walk.claims, walk.claimCount, p, p + ClaimedBytes(image, size, p, section, reading.version, false));
        p += ClaimedBytes(image, to, p, section, reading.version);
    }
    walk.unexplained += to - p;
}

// Every gap of a reading walked into one account.
GapWalk WalkGaps(const uint8_t* image, uint32_t size, uint32_t runsFrom, const Reading& reading) {
    SaveSection sections[kSaveSections];
    const int sectionCount = SectionsOf(reading.version, sections);
    GapWalk walk;
    uint32_t at = runsFrom;
    int firstDue = 0;
    for (int i = 0; i < sectionCount; ++i) {
        if (!reading.read[sections[i]]) continue;
        WalkGap(image, size, at, reading.start[sections[i]], reading, sections, firstDue, i, walk);
        at = reading.end[sections[i]];
        firstDue = i + 1;
    }
    WalkGap(image, size, at, size, reading, sections, firstDue, sectionCount, walk);
    return walk;
}

// The best reading, but that one which reads more sections only by reading
// them from inside what another section's tag claims, leaving bytes that no
// section explains, gives way to the best reading of sections that stand on
// their own when that one explains every byte (read, or kept as a section),
// reads or keeps the enclosing sections and reads as many sections but for
// those: counters that spell "ht" and "xp" inside "st", whole or cut, are
// st's values.
Reading BestReadingOf(const uint8_t* image, uint32_t size, uint32_t headerEnd, uint16_t version) {
    const Reading best = BestReading(image, size, headerEnd, version, false);
    if (best.nestedReads == 0) return best;
    const GapWalk bestWalk = WalkGaps(image, size, headerEnd, best);
    if (bestWalk.unexplained == 0) return best;
    const Reading standing = BestReading(image, size, headerEnd, version, true);
    if (standing.key.count + best.nestedReads < best.key.count) return best;
    const GapWalk standingWalk = WalkGaps(image, size, headerEnd, standing);
    if (standingWalk.unexplained != 0) return best;
    for (int section = kSummonSection; section < kSaveSections; ++section) {
        if (!best.nested[section]) continue;
        bool enclosed = false;
        for (int outer = kSummonSection; outer < kSaveSections && !enclosed; ++outer)
            enclosed = standing.read[outer] && standing.start[outer] < best.start[section] &&
                       best.end[section] <= standing.end[outer];
        for (int c = 0; c < standingWalk.claimCount && !enclosed; ++c)
            enclosed =
                standingWalk.claims[c].start < best.start[section] && best.end[section] <= standingWalk.claims[c].end;
        if (!enclosed) return best;
    }
    return standing;
}

void AddRun(SaveBlockKeep& keep, uint8_t after, uint32_t from, uint32_t to) {
    if (to > from && keep.runCount < kMaxKeptRuns) keep.runs[keep.runCount++] = SaveBlockRun{after, from, to - from};
}

// The reading into the player data and what the next save keeps. `runsFrom`:
// where the kept bytes after the header begin (a damaged header's own bytes
// are written afresh).
void ApplyReading(const uint8_t* image, uint32_t size, uint32_t offset, uint32_t runsFrom, const Reading& reading,
                  PlayerData* data, SaveExtensionRead& result) {
    SaveSection sections[kSaveSections];
    const int sectionCount = SectionsOf(reading.version, sections);
    uint32_t at = runsFrom;
    uint8_t after = kRunAfterHeader;
    int firstUnread = 0;   // the unread sections since the last one read
    // The gap from `at` to `to`, where the unread sections from `firstUnread`
    // up to `upTo` are due, is kept, with the sections its walk finds: a
    // section the reading skips found there is kept (its bytes win at the
    // next save; every other unread section is written from the session's
    // values). A copy of a section the save writes from the session (one
    // read, or one this version does not hold), and a home act or switch due
    // there whose only fault is its value, are left out of the kept bytes, so
    // that no stale copy stands beside the session's own.
    auto keepRun = [&](uint32_t to, int upTo) {
        for (int i = firstUnread; i < upTo; ++i) {
            const SaveSection section = sections[i];
            result.unread |= static_cast<uint8_t>(1u << section);
            if (result.stoppedAt == nullptr) {
                result.stoppedAt = kSaveSectionTags[section];
                result.stoppedOffset = at;
            }
        }
        GapWalk walk;
        WalkGap(image, size, at, to, reading, sections, firstUnread, upTo, walk);
        result.keep.covered |= walk.covered;
        uint32_t pieceFrom = at;
        for (int d = 0; d < walk.staleCount; ++d) {
            // Room is left for one run of every later gap.
            if (result.keep.runCount + 1 + kSaveSections + 1 > kMaxKeptRuns) break;
            AddRun(result.keep, after, pieceFrom - offset, walk.stale[d].start - offset);
            pieceFrom = walk.stale[d].end;
        }
        AddRun(result.keep, after, pieceFrom - offset, to - offset);
    };
    for (int i = 0; i < sectionCount; ++i) {
        const SaveSection section = sections[i];
        if (!reading.read[section]) continue;
        keepRun(reading.start[section], i);
        SaveReadCursor cursor{image, size, reading.start[section]};
        ReadSection(cursor, data, section, reading.version);
        at = reading.end[section];
        after = section;
        firstUnread = i + 1;
    }
    keepRun(size, sectionCount);
}

// Where a damaged header ends and which version it names: a version this
// code reads in its first bytes (the magic damaged, or a byte gained or lost
// before the version); else, before a version word that no build writes or
// none at all, every layout is tried from the first byte after the magic.
struct DamagedHeader {
    uint16_t version = 0;   // a version word found; 0: none
    uint32_t headerEnd = 0;
};
// Bytes a header may have gained.
constexpr uint32_t kMaxHeaderDrift = kSaveExtensionHeaderBytes + 3;
constexpr uint32_t kVersionPlaces[] = {2, 3, 1, 4, 0, 5};
constexpr uint16_t kLayoutVersions[] = {kSaveExtensionVersion, kSaveExtensionHomeVersion, kSaveExtensionFirstVersion};

// The layout a version reads with.
uint16_t LayoutOf(uint16_t version) {
    if (version >= kSaveExtensionVersion) return kSaveExtensionVersion;
    return version >= kSaveExtensionHomeVersion ? kSaveExtensionHomeVersion : kSaveExtensionFirstVersion;
}

// A version some build may write (an earlier or a later one): a block whose
// magic stands before one this code does not read is kept whole. Words far
// from these are a damaged header.
bool IsPlausibleVersion(uint16_t version) { return version >= 0x0800 && version <= 0x0FFF; }

DamagedHeader FindDamagedHeader(const uint8_t* image, uint32_t size, uint32_t offset, bool magic) {
    for (uint32_t place : kVersionPlaces) {
        if (magic && place == 2) continue;   // the version in its place is not one this code reads
        if (size - offset < place + 2) continue;
        const uint16_t version = Get16(image + offset + place);
        if (IsReadableVersion(version)) return DamagedHeader{version, offset + place + 2};
    }
    return DamagedHeader{0, magic ? offset + 2 : offset};
}

}   // namespace

SaveExtensionRead ReadSaveExtension(const uint8_t* image, uint32_t size, uint32_t offset, PlayerData* data) {
    SaveExtensionRead result;
    if (data == nullptr || image == nullptr || offset > size || size - offset < kSaveExtensionHeaderBytes)
        return result;
    const uint8_t* header = image + offset;
    const bool magic = header[0] == static_cast<uint8_t>(kMagic[0]) && header[1] == static_cast<uint8_t>(kMagic[1]);
    const uint16_t version = Get16(header + 2);
    result.keep.bytes = header;
    result.keep.length = size - offset;

    Reading reading;
    uint32_t runsFrom = offset + kSaveExtensionHeaderBytes;
    if (magic && IsReadableVersion(version)) {
        reading = BestReadingOf(image, size, runsFrom, version);
    } else {
        const DamagedHeader damaged = FindDamagedHeader(image, size, offset, magic);
        // The best of the layouts it may have; a tie goes to the one the
        // version word names, then to the newest.
        const uint16_t named = damaged.version != 0 ? LayoutOf(damaged.version) : kSaveExtensionVersion;
        for (uint16_t layout : kLayoutVersions) {
            const Reading candidate = BestReadingOf(image, size, damaged.headerEnd, layout);
            const bool tie = !candidate.key.BetterThan(reading.key) && !reading.key.BetterThan(candidate.key);
            if (reading.version == 0 || candidate.key.BetterThan(reading.key) || (tie && layout == named))
                reading = candidate;
        }
        uint32_t firstStart = size;
        for (int section = kSummonSection; section < kSaveSections; ++section)
            if (reading.read[section] && reading.start[section] < firstStart) firstStart = reading.start[section];
        // A chain of sections follows (no stray pair of bytes makes a block);
        // without magic or version it must follow where the header would end.
        const bool accepted = (!magic || !IsPlausibleVersion(version)) && reading.key.count >= 2 &&
                              reading.adjacentPair &&
                              (magic || damaged.version != 0 || firstStart <= offset + kMaxHeaderDrift);
        if (!accepted) {
            if (!magic) return SaveExtensionRead{};
            // Not this code's layout: nothing is read, and the block goes back as it came.
            result.version = version;
            if (version >= kSaveExtensionFirstVersion) data->saveExtensionVersion = version;
            result.keep.whole = true;
            result.unread = (1u << kSaveSections) - 1;
            result.stoppedAt = kSaveSectionTags[kSummonSection];
            result.stoppedOffset = offset;
            return result;
        }
        result.damagedHeader = true;
        // The header's own bytes, up to its four, are written afresh.
        runsFrom = std::max(damaged.headerEnd, std::min(offset + kSaveExtensionHeaderBytes, firstStart));
    }
    result.version = reading.version;
    data->saveExtensionVersion = reading.version;
    ApplyReading(image, size, offset, runsFrom, reading, data, result);
    result.whole = result.unread == 0;
    return result;
}

}   // namespace mrvn
