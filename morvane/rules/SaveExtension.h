// The mod's block in a character's save image: the saved summons, the earned
// flags, the statistics counters, the home act and the no-experience switch,
// appended after the host's last section. Plain functions over bytes and a
// player-data record, with no host call: the save hooks run them, and the
// fuzz target runs the reader alone.
//
// Block: "mv", uint16 version, then the sections "su", "bk", "st", "ht",
// "xp" in that order, each opened by its two letters, little-endian.
#pragma once
#include <cstdint>

#include "morvane/binding/records/PlayerData.h"

namespace mrvn {

inline constexpr uint16_t kSaveExtensionVersion = 0x0A00;        // what is written
inline constexpr uint16_t kSaveExtensionFirstVersion = 0x0900;   // the oldest block there is
inline constexpr uint16_t kSaveExtensionHomeVersion = 0x0901;    // "ht" and "xp" from here on
inline constexpr uint32_t kSaveExtensionHeaderBytes = 4;
// The scan for a block looks no lower than this offset (the host's sections
// before it are never shorter), so images below this size plus a header have none.
inline constexpr uint32_t kSaveExtensionLowestOffset = 765;
inline constexpr int kSavedSummonsPerSection = kSavedSummons;   // 128

// Section sizes with their tag.
inline constexpr uint32_t SummonSectionBytes(uint32_t count) { return 3 + 2 * count; }
inline constexpr uint32_t kFlagsSectionBytes = 6;
inline constexpr uint32_t kStatsSectionBytes = 44;
inline constexpr uint32_t kOldStatsSectionBytes = 40;   // versions below 0x0A00: no +908, +910
inline constexpr uint32_t kHomeSectionBytes = 3;
inline constexpr uint32_t kNoExpSectionBytes = 3;
// The values "ht" and "xp" hold: the acts a home town may be set to (0 none),
// and the switch off or on.
inline constexpr uint8_t kLastSavedHomeAct = 5;
inline constexpr uint8_t kLastNoExpValue = 1;
// The two counters an old "st" lacks (player data +908 and +910).
inline constexpr int kFirstNewStatsCounter = 4;
inline constexpr int kNewStatsCounters = 2;

// The version of a block that starts at `offset` ("mv" and a version of at
// least 0x0900, the four bytes inside the image); 0 when none starts there.
uint16_t SaveExtensionVersionAt(const uint8_t* image, uint32_t size, uint32_t offset);

// The offset of the last block in the image: the first hit scanning from
// size - 4 down to 765 (images of 769 bytes and more); 0 when none.
uint32_t FindSaveExtensionMarker(const uint8_t* image, uint32_t size);

// Where a writer writes: it advances `at` by what it wrote and never writes at
// or past `end`.
struct SaveWriteCursor {
    uint8_t* at;
    uint8_t* end;
};

// The section writers. Each checks that its whole section fits before writing
// a byte; a section that does not fit, or has no player data (or, for "su",
// no pet lists), writes nothing and answers false.
// "su": the summons in the player's pet-type lists (player data +0x44,
// `petTypes` lists), type by type and node by node, of the skills that have a
// summon slot; the first 128.
bool WriteSummonSection(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes);
bool WriteFlagsSection(SaveWriteCursor& cursor, const PlayerData* data);
bool WriteStatsSection(SaveWriteCursor& cursor, const PlayerData* data);
// The home act as saved: one the chat command sets (0..5), else 0 (none).
bool WriteHomeSection(SaveWriteCursor& cursor, const PlayerData* data);
// The switch as the game reads it: 1 when set (non-zero), else 0.
bool WriteNoExpSection(SaveWriteCursor& cursor, const PlayerData* data);

// The five sections in their order; kSaveSections also names the end of the block.
enum SaveSection : uint8_t { kSummonSection, kFlagsSection, kStatsSection, kHomeSection, kNoExpSection, kSaveSections };
inline constexpr const char* kSaveSectionTags[kSaveSections] = {"su", "bk", "st", "ht", "xp"};

// Bytes of a loaded block that were not read, kept to be written back as
// they were: a run follows the section `after` (kRunAfterHeader: the header).
// A gap between two sections read may give several runs (a stale copy of a
// section the save writes is left out between them).
inline constexpr uint8_t kRunAfterHeader = 0xFF;
inline constexpr int kMaxKeptRuns = 16;
struct SaveBlockRun {
    uint8_t after;
    uint32_t offset;   // into the block's bytes
    uint32_t length;
};
struct SaveBlockKeep {
    // The whole block (a later version, or a header this code cannot read):
    // `bytes` is written back in its place, unchanged.
    bool whole = false;
    // Sections kept: a run holds the section's tag where the section stands
    // (its bytes damaged or cut) or its whole bytes (out of the sections'
    // order). The run is written, not the player's values. A home act or
    // switch whose only fault is a value out of range is not kept: its bytes
    // are left out and the session's values written.
    uint8_t covered = 0;
    uint8_t runCount = 0;
    SaveBlockRun runs[kMaxKeptRuns] = {};
    const uint8_t* bytes = nullptr;   // the block as loaded, from its first byte on
    uint32_t length = 0;
    bool empty() const { return !whole && runCount == 0; }
};

struct SaveExtensionWrite {
    bool complete = false;             // every section (or the kept block) was written
    const char* stoppedAt = nullptr;   // the first part that did not fit ("mv" for the header)
    // The kept bytes were left out: with them, the block would not read back
    // as written (a section the session wrote read otherwise, or a kept one read).
    bool keptLeftOut = false;
};

// The block: the header and the five sections, each from the player data or,
// for what `keep` holds, as the bytes loaded, each kept run right after the
// section it followed. The first part that does not fit ends the block
// (nothing after it is written), so the block never holds a gap the reader
// cannot account for; a kept whole block that does not fit is not written at
// all. "su" without pet lists is left out and the next section follows (the
// reader finds it by its tag). A block with kept runs is read back before the
// save ends: when a section the session wrote would not read back with its
// values, or a kept section would be read, the block is written again without
// the kept bytes, so that no change of the session is lost to them.
SaveExtensionWrite WriteSaveExtension(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes,
                                      const SaveBlockKeep* keep = nullptr);

// Where a reader reads: the image and the offset of the next section.
struct SaveReadCursor {
    const uint8_t* image;
    uint32_t size;
    uint32_t at;
};

// The section readers. Each checks its tag, its count, the values it may
// hold (summon slots 1..18, home act 0..5, the no-experience byte 0 or 1) and
// that the whole section (at its size for `version`) lies inside the image
// before writing a field; on a mismatch it writes nothing, leaves the cursor
// and answers false.
bool ReadSummonSection(SaveReadCursor& cursor, PlayerData* data);
// Also raises the earned aura bits (player data +0x1B0) of the flags.
bool ReadFlagsSection(SaveReadCursor& cursor, PlayerData* data);
bool ReadStatsSection(SaveReadCursor& cursor, PlayerData* data, uint16_t version);
bool ReadHomeSection(SaveReadCursor& cursor, PlayerData* data);
bool ReadNoExpSection(SaveReadCursor& cursor, PlayerData* data);

struct SaveExtensionRead {
    uint16_t version = 0;              // 0: no block starts at the offset
    bool whole = false;                // every section of the version was read
    bool damagedHeader = false;        // found although its magic or version is not where it belongs
    const char* stoppedAt = nullptr;   // the first section that was not read
    uint32_t stoppedOffset = 0;        // where that section was looked for
    uint8_t unread = 0;                // bits of the sections not read (their fields keep their values)
    // What the next save writes back unchanged; its bytes point into the image.
    SaveBlockKeep keep;
};

// Reads the block that starts at `offset`, if one does: its version goes to
// player data +934, then the sections it holds. The reading is the best one of
// the whole block: among the placements of the version's sections in their
// order, each where its tag stands and whole there, with kept bytes between,
// the one that reads the most sections, then the least contradicted, then the
// one leaving the fewest runs no section accounts for, then the one with the
// longest chain of sections that follow one another, then the one keeping
// the fewest bytes; a reading that reads more only from inside another
// section's values gives way to one that explains every byte. So a section
// whose length is wrong, or a value that spells a tag, never costs a section
// whose own bytes are intact. The bytes not read are kept for the next save;
// an unread section is kept with them only where its tag stands where it is
// due or its whole bytes stand (moved), and is written from the session's
// values otherwise; a copy of a section the save writes is left out. The
// value checks (summon slots, home act, switch) only tell readings apart: a
// home act or switch that stands whole where it is due, with only its value
// out of range, is not read, its bytes are left out, and the next save
// writes the session's values in its place.
// A block of a version above this code's, or one whose magic stands there
// with a version below 0x0900, is not read at all and kept whole. A header
// whose magic or version bytes are damaged, or that lost or gained a byte,
// still counts when a version this code reads stands in its first bytes (or
// its magic does, before no version at all) and a chain of sections follows.
// Writes only +0x1B0 and +612..+936 of the player data and reads nothing
// outside the image; allocates nothing.
SaveExtensionRead ReadSaveExtension(const uint8_t* image, uint32_t size, uint32_t offset, PlayerData* data);

}   // namespace mrvn
