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
bool WriteHomeSection(SaveWriteCursor& cursor, const PlayerData* data);
bool WriteNoExpSection(SaveWriteCursor& cursor, const PlayerData* data);

// The block: the header (nothing at all when it does not fit) and the five
// sections; a section that does not fit is left out and the next one tried.
void WriteSaveExtension(SaveWriteCursor& cursor, const PlayerData* data, int32_t petTypes);

// Where a reader reads: the image and the offset of the next section.
struct SaveReadCursor {
    const uint8_t* image;
    uint32_t size;
    uint32_t at;
};

// The section readers. Each checks its tag, its count and that the whole
// section (at its size for `version`) lies inside the image before writing a
// field; on a mismatch it writes nothing, leaves the cursor and answers false.
bool ReadSummonSection(SaveReadCursor& cursor, PlayerData* data);
// Also raises the earned aura bits (player data +0x1B0) of the flags.
bool ReadFlagsSection(SaveReadCursor& cursor, PlayerData* data);
bool ReadStatsSection(SaveReadCursor& cursor, PlayerData* data, uint16_t version);
bool ReadHomeSection(SaveReadCursor& cursor, PlayerData* data);
bool ReadNoExpSection(SaveReadCursor& cursor, PlayerData* data);

struct SaveExtensionRead {
    uint16_t version = 0;              // 0: no block starts at the offset
    bool whole = false;                // every section of the version was read
    const char* stoppedAt = nullptr;   // the section that was not read
    uint32_t stoppedOffset = 0;
};

// Reads the block that starts at `offset`, if one does: its version goes to
// player data +934, then the sections of that version in order; the first one
// that is not whole ends the block, and the sections before it keep their
// values. Writes only +0x1B0 and +612..+936 of the player data and reads
// nothing outside the image.
SaveExtensionRead ReadSaveExtension(const uint8_t* image, uint32_t size, uint32_t offset, PlayerData* data);

}   // namespace mrvn
