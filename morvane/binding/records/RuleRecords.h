// Small host records that only one rule reads or hands to the host: the
// movement record whose value the host smooths, a record with a short id
// list, the records of the spawn-link, town-area and quest checks, the
// layout of the host's player skill sequences (frames and the records that
// point at them), which own tables also fill, and the record in which the
// host collects the party members that share a kill's experience.
#pragma once
#include <cstddef>

#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

// What D2COMMON_Off376F0 updates: its value at +0x0C, and +0x30, which asks
// for a stop when non-zero.
#define MRVN_VELOCITY_RECORD_ROWS(X) \
    X(value, 0x0C, int32_t)          \
    X(stopRequested, 0x30, int32_t)
MRVN_HOST_VIEW(VelocityRecord, MRVN_VELOCITY_RECORD_ROWS)

// Up to twelve ids at +0x48 (through +0x77) and their count at +0x78.
inline constexpr int kIdListSlots = 12;
#define MRVN_ID_LIST_RECORD_ROWS(X)                \
    X(ids, 0x48, HostArray<int32_t, kIdListSlots>) \
    X(count, 0x78, int32_t)
MRVN_HOST_VIEW(IdListRecord, MRVN_ID_LIST_RECORD_ROWS)

// The host's request to spawn an event monster or its minions: the class at
// +0x08, and at +0x4C a link value carried from spawner to minion.
#define MRVN_MONSTER_SPAWN_REQUEST_ROWS(X) \
    X(classId, 0x08, int32_t)              \
    X(link, 0x4C, int32_t)
MRVN_HOST_VIEW(MonsterSpawnRequest, MRVN_MONSTER_SPAWN_REQUEST_ROWS)

// What D2COMMON_Ord10181 gives for an object: the owning unit's id at +0x04.
#define MRVN_OBJECT_OWNER_RECORD_ROWS(X) X(ownerId, 0x04, int32_t)
MRVN_HOST_VIEW(ObjectOwnerRecord, MRVN_OBJECT_OWNER_RECORD_ROWS)

// The two records one town-area check of the host compares: another record
// at +0x5C that both may share.
#define MRVN_LINKED_RECORD_ROWS(X) X(shared, 0x5C, void*)
MRVN_HOST_VIEW(LinkedRecord, MRVN_LINKED_RECORD_ROWS)

// The quest check of the host: the record whose byte +0x9F numbers one more
// quest flag, and the record whose +0x10F4 holds a second quest record (the
// game record keeps its own at the same offset).
#define MRVN_QUEST_FLAG_SOURCE_ROWS(X) X(flagNumber, 0x9F, uint8_t)
MRVN_HOST_VIEW(QuestFlagSource, MRVN_QUEST_FLAG_SOURCE_ROWS)
#define MRVN_QUEST_RECORD_OWNER_ROWS(X) X(questRecord, 0x10F4, void*)
MRVN_HOST_VIEW(QuestRecordOwner, MRVN_QUEST_RECORD_OWNER_ROWS)

// A frame of a player skill sequence (6 bytes) and a sequence record
// (12 bytes): the frame list and its count, twice. Own tables are built in
// this layout, so these are plain structs that can be constant data; the
// checks below hold them to the host's offsets.
#pragma pack(push, 1)
struct SequenceFrame {
    uint16_t zero;
    uint8_t mode;
    uint8_t frame;
    uint8_t zero2;
    uint8_t event;
};
struct SequenceRecord {
    const SequenceFrame* frames;
    int32_t frameCount;
    int32_t frameCount2;
};
#pragma pack(pop)
static_assert(sizeof(SequenceFrame) == 6 && offsetof(SequenceFrame, mode) == 2 && offsetof(SequenceFrame, frame) == 3 &&
                  offsetof(SequenceFrame, event) == 5,
              "sequence frame layout");
static_assert(sizeof(SequenceRecord) == 12 && offsetof(SequenceRecord, frameCount) == 4 &&
                  offsetof(SequenceRecord, frameCount2) == 8,
              "sequence record layout");

// The party members that share a kill's experience, as the host's party walk
// (D2GAME_Off9C070) fills it in a record the caller provides: up to eight
// units, their levels, the count and the sum of the levels. Own code makes it
// on the stack, so it is a plain struct held to the offsets below (the order
// of the fields is not confirmed against the host).
inline constexpr int32_t kPartyShareMembers = 8;
struct PartyShareRecord {
    Unit* members[kPartyShareMembers];
    int32_t levels[kPartyShareMembers];
    int32_t count;
    int32_t levelSum;
};
static_assert(sizeof(PartyShareRecord) == 0x48 && offsetof(PartyShareRecord, levels) == 0x20 &&
                  offsetof(PartyShareRecord, count) == 0x40 && offsetof(PartyShareRecord, levelSum) == 0x44,
              "party share record layout");

}   // namespace mrvn
