// The plug-in's patch record: one value or one repeated byte written into a
// host module at a fixed offset. The layout is shared with the mod library's
// main patch table; only the module numbering differs (HostModules.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace lootglance {

struct PatchRecord {
    int32_t module;     // HostModuleId; kEndOfTable ends a table
    uint32_t offset;    // from the module's base; 0 is not allowed
    uint32_t data;      // the value, or the fill byte in its low 8 bits
    int32_t relative;   // non-zero: data is an absolute target, written as rel32
    uint32_t size;      // 0: the 4 bytes of the value; n: n copies of its low byte
};
static_assert(sizeof(PatchRecord) == 20);
static_assert(offsetof(PatchRecord, module) == 0);
static_assert(offsetof(PatchRecord, offset) == 4);
static_assert(offsetof(PatchRecord, data) == 8);
static_assert(offsetof(PatchRecord, relative) == 12);
static_assert(offsetof(PatchRecord, size) == 16);

// The longest byte fill a record may ask for (the applier's scratch buffer).
inline constexpr uint32_t kMaxFillSize = 1024;

}  // namespace lootglance
