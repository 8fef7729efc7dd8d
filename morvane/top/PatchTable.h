// The one ordered main patch table and its start-up entry. Its rows name own
// functions of every layer, so it lives at the top; the binding derives the
// records from the rows and applies them.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "morvane/binding/PatchRecords.h"
#include "morvane/binding/PatchRows.h"

namespace mrvn {

// The one ordered main table, in application order.
std::span<const PatchRow> PatchRows();

// A call into an inbound bridge, as its row in Bridges.table writes it (the
// generated InboundSites.inc lists them).
struct BridgeSite {
    const void* bridge;
    const char* module;   // the module table's file stem, "D2Game"
    uint32_t offset;      // of the rel32
    bool newCall;         // after a CallOpener row of the table, whose site it joins
};

// The main table's own rows with the given bridge sites placed among them
// (PatchRows() places the generated ones). Throws std::logic_error naming a
// site it cannot place: one in a module the module table lacks, or a new call
// without its opener row.
std::vector<PatchRow> RowsWithBridgeSites(std::span<const BridgeSite> sites);

// The main table as derived at start-up by ApplyPatchTable().
extern std::vector<PatchRecord> gPatchTable;

// Start-up: derives the main table from its rows and applies it, site by site
// all or nothing, only on the game build whose offsets it holds; on any other
// build nothing is written and 0 is returned. Logs how many records it applied,
// or, when the rows cannot be derived (a site it cannot place, no memory), what
// stopped it; then nothing is written and 0 is returned. `rows` is PatchRows
// but in tests.
using PatchRowSource = std::span<const PatchRow> (*)();
int ApplyPatchTable(PatchRowSource rows = PatchRows);

}   // namespace mrvn
