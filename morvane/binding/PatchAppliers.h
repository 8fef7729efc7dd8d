// The appliers of the patch tables: each walks its table in order and writes
// every record into the module that gModuleTable names for it.
#pragma once
#include <cstdint>
#include <span>

#include "morvane/binding/PatchRecords.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/GameVersion.h"

namespace mrvn {

// How a walk went, for the start-up log.
struct PatchWalk {
    uint32_t applied = 0;   // records whose bytes are in place
    uint32_t skipped = 0;   // records of modules that are not loaded
};

// Apply records until the end record: 1 when it was reached, 0 when the walk
// stopped early (module id outside 0..26, offset 0, size or count out of range,
// a record whose bytes could not be written, or the records running out before
// an end record). A record whose module is absent is skipped. Later records
// win where two write the same byte.
//
// A walk writes through one plat::CodeWriteRun: each page it writes is opened
// once, by the first record that writes there (a page that cannot be opened
// stops the walk at that record, nothing of it written), and every page gets
// its old protection back when the walk ends, however it ends.
//
// A record that stops the walk is logged with its module, offset and kind.
// With `origins` (one per record, from BuildPatchTable) the records of one
// site are applied all or nothing: when one of them stops the walk, the
// site's earlier records are taken back, so the host never runs half a site.
// Without, each record is its own site.
int ApplyPatchTable(std::span<const PatchRecord> table, std::span<const PatchRecordOrigin> origins = {},
                    PatchWalk* walk = nullptr);
int ApplyBytePatchTable(std::span<const BytePatchRecord> table, PatchWalk* walk = nullptr);

// The game build whose offsets both tables hold (file version 1.0.13.60).
constexpr GameVersion kPatchedGameVersion = 0;

// Start-up: the byte-string table, applied only on the game build whose
// offsets it holds; on any other build nothing is written and 0 is returned.
// The main table's start-up entry is the top's (morvane/top/PatchTable.h),
// since its rows name own functions of every layer. Both log how they went.
int ApplyBytePatchTable();
void LogPatchWalk(const char* table, int result, const PatchWalk& walk) noexcept;
// A table whose records could not be derived, and why: nothing of it was written.
void LogPatchTableNotBuilt(const char* table, const char* why) noexcept;

}   // namespace mrvn
