// Records and indexing of the host's function tables that the installers fill.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

// What the host hands an object-operate function (in ecx).
#define MRVN_OBJECT_OPERATE_RECORD_ROWS(X) \
    X(game, 0x00, GameInstance*)           \
    X(object, 0x04, Unit*)                 \
    X(player, 0x08, Unit*)                 \
    X(objectData, 0x0C, ObjectData*)       \
    X(classRecordIndex, 0x10, int32_t)
MRVN_HOST_VIEW(ObjectOperateRecord, MRVN_OBJECT_OPERATE_RECORD_ROWS)

// What the host hands a shrine function: the game first, the unit that uses
// the shrine in the third field.
#define MRVN_SHRINE_USE_CONTEXT_ROWS(X) \
    X(game, 0x00, GameInstance*)        \
    X(user, 0x08, Unit*)
MRVN_HOST_VIEW(ShrineUseContext, MRVN_SHRINE_USE_CONTEXT_ROWS)

// Host function tables hold 32-bit entries: entry n at table + 4 n.
inline constexpr uint32_t kTableEntryBytes = 4;
inline constexpr uint32_t TableEntryOffset(uint32_t entry) { return entry * kTableEntryBytes; }

// The host's table of server skill do functions (SkillDoFunction, Forward.h):
// indexes at or above this are not the table's.
inline constexpr int32_t kSkillDoFunctions = 191;

// The monster AI table: 16-byte rows by AI kind; the turn function is the
// row's field at +8 (row 106 also has a setup function at +4).
inline constexpr uint32_t kMonsterAiRowBytes = 16;
inline constexpr uint32_t kMonsterAiTurnField = 8;
inline constexpr uint32_t kMonsterAiSetupField = 4;
inline constexpr uint32_t MonsterAiEntry(uint32_t row, uint32_t field = kMonsterAiTurnField) {
    return (row * kMonsterAiRowBytes + field) / kTableEntryBytes;
}
static_assert(TableEntryOffset(MonsterAiEntry(6)) == 6 * 16 + 8 && TableEntryOffset(MonsterAiEntry(106, 4)) == 0x6A4);

// The monster-modifier event table: six events per modifier id.
inline constexpr uint32_t kMonsterModEvents = 6;
inline constexpr uint32_t MonsterModEventEntry(uint32_t modifier, uint32_t eventKind) {
    return modifier * kMonsterModEvents + eventKind;
}
static_assert(MonsterModEventEntry(17, 1) == 103 && TableEntryOffset(MonsterModEventEntry(17, 2)) == 0x1A0);

// The shrine table: 12-byte records by shrine function number; the effect
// routine is the record's first field (entry 3 n).
inline constexpr uint32_t kShrineRecordBytes = 12;
inline constexpr uint32_t ShrineEntry(uint32_t shrine) { return shrine * kShrineRecordBytes / kTableEntryBytes; }
static_assert(TableEntryOffset(ShrineEntry(18)) == 18 * 12);

}   // namespace mrvn
