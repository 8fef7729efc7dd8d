// Small host records that only one rule reads or hands to the host: the
// movement record whose value the host smooths, a record with a short id
// list, and the layout of the host's player skill sequences (frames and the
// records that point at them), which own tables also fill.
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

}   // namespace mrvn
