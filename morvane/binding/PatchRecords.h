// The two record layouts of the patch tables, as the host contract fixes them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

inline constexpr uint32_t kMaxFillSize = 1024;   // PatchRecord size: 0, or 1..1,024 copies
inline constexpr uint32_t kMaxByteCount = 256;   // BytePatchRecord count: 1..256

// One write of at most one 32-bit value or one repeated byte.
struct PatchRecord {
    int32_t module;     // GameModule; kEndOfPatchTable ends the table
    uint32_t offset;    // from the module's base; 0 is not allowed
    uint32_t data;      // the value, or (size > 0) the fill byte in its low 8 bits
    int32_t relative;   // non-zero: data is an absolute target, written as rel32 from the end of the 4 bytes
    uint32_t size;      // 0: write the 32-bit value; n: write n copies of the low byte
};
static_assert(sizeof(PatchRecord) == 20);
static_assert(offsetof(PatchRecord, module) == 0);
static_assert(offsetof(PatchRecord, offset) == 4);
static_assert(offsetof(PatchRecord, data) == 8);
static_assert(offsetof(PatchRecord, relative) == 12);
static_assert(offsetof(PatchRecord, size) == 16);

// One write of a string of up to 256 bytes, one per 32-bit element.
struct BytePatchRecord {
    int32_t module;
    uint32_t offset;
    int32_t bytes[kMaxByteCount];   // only the low 8 bits of each are written
    uint32_t count;
};
static_assert(sizeof(BytePatchRecord) == 1036);
static_assert(offsetof(BytePatchRecord, module) == 0);
static_assert(offsetof(BytePatchRecord, offset) == 4);
static_assert(offsetof(BytePatchRecord, bytes) == 8);
static_assert(offsetof(BytePatchRecord, count) == 1032);

}   // namespace mrvn
