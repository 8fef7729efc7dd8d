// The host's stat lists and stat entries.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"
#include "morvane/core/ids/StatListFlags.h"

namespace mrvn {

// A stat key is (stat id << 16) | parameter. Both halves are unsigned: a
// parameter at or above 0x8000 (a packed skill) must not spill into the id.
inline constexpr uint32_t StatKey(uint16_t statId, uint16_t parameter) {
    return (static_cast<uint32_t>(statId) << 16) | parameter;
}
inline constexpr uint16_t StatIdOfKey(uint32_t key) { return static_cast<uint16_t>(key >> 16); }
inline constexpr uint16_t ParameterOfKey(uint32_t key) { return static_cast<uint16_t>(key & 0xFFFF); }

#define MRVN_STAT_ENTRY_ROWS(X)  \
    X(parameter, 0x00, uint16_t) \
    X(statId, 0x02, uint16_t)    \
    X(value, 0x04, int32_t)
MRVN_HOST_RECORD(StatEntry, 8, MRVN_STAT_ENTRY_ROWS)

inline uint32_t KeyOf(const StatEntry& entry) { return StatKey(entry.statId, entry.parameter); }

// Rows from +0x3C on exist only on a unit's main list (flag kStatListMain).
// The own-entry count at +0x28 is 16-bit, like the main list's count.
#define MRVN_STAT_LIST_ROWS(X)         \
    X(ownerUnit, 0x04, Unit*)          \
    X(ownerType, 0x08, int32_t)        \
    X(ownerId, 0x0C, int32_t)          \
    X(flags, 0x10, uint32_t)           \
    X(stateId, 0x14, int32_t)          \
    X(expiryFrame, 0x18, int32_t)      \
    X(skillId, 0x1C, int32_t)          \
    X(skillLevel, 0x20, int32_t)       \
    X(entries, 0x24, StatEntry*)       \
    X(entryCount, 0x28, uint16_t)      \
    X(next, 0x2C, StatList*)           \
    X(attachedChainA, 0x3C, StatList*) \
    X(attachedChainB, 0x40, StatList*) \
    X(mainOwner, 0x44, Unit*)          \
    X(mainEntries, 0x48, StatEntry*)   \
    X(mainEntryCount, 0x4C, uint16_t)
MRVN_HOST_VIEW(StatList, MRVN_STAT_LIST_ROWS)

// The owner unit of a unit's main list (+0x44); null for any other list,
// which ends before that field.
inline Unit* MainListOwner(const StatList* list) {
    return list != nullptr && (list->flags & kStatListMain) != 0 ? list->mainOwner : nullptr;
}

// An entry of the host's table of listed stats (D2Common+0x94608): the stat
// and how its value is shown.
#define MRVN_LISTED_STAT_ROWS(X) \
    X(kind, 0x00, int32_t)       \
    X(parameter, 0x04, int32_t)  \
    X(statId, 0x08, int32_t)
MRVN_HOST_RECORD(ListedStat, 12, MRVN_LISTED_STAT_ROWS)

// A client record carrying stats to apply to a target: 8-byte entries at
// +0x24, their 16-bit count at +0x28.
#define MRVN_STAT_GRANT_ROWS(X) \
    X(layer, 0x00, uint16_t)    \
    X(statId, 0x02, uint16_t)   \
    X(value, 0x04, int32_t)
MRVN_HOST_RECORD(StatGrant, 8, MRVN_STAT_GRANT_ROWS)
#define MRVN_STAT_GRANT_RECORD_ROWS(X) \
    X(grants, 0x24, StatGrant*)        \
    X(grantCount, 0x28, uint16_t)
MRVN_HOST_VIEW(StatGrantRecord, MRVN_STAT_GRANT_RECORD_ROWS)

}   // namespace mrvn
