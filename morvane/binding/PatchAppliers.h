// The appliers of the patch tables: each walks its table in order and writes
// every record into the module that gModuleTable names for it.
#pragma once
#include <span>

#include "morvane/binding/PatchRecords.h"
#include "morvane/core/GameVersion.h"

namespace mrvn {

// Apply records until the end record: 1 when it was reached, 0 when the walk
// stopped early (module id outside 0..26, offset 0, size or count out of range,
// a protection change that fails, a write that does not read back, or the
// records running out before an end record). A record whose module is absent
// is skipped. Later records win where two write the same byte.
int ApplyPatchTable(std::span<const PatchRecord> table);
int ApplyBytePatchTable(std::span<const BytePatchRecord> table);

// The game build whose offsets both tables hold (file version 1.0.13.60).
constexpr GameVersion kPatchedGameVersion = 0;

// Start-up: the byte-string table, applied only on the game build whose
// offsets it holds; on any other build nothing is written and 0 is returned.
// The main table's start-up entry is the top's (morvane/top/PatchTable.h),
// since its rows name own functions of every layer.
int ApplyBytePatchTable();

}  // namespace mrvn
