// The one ordered main patch table and its start-up entry. Its rows name own
// functions of every layer, so it lives at the top; the binding derives the
// records from the rows and applies them.
#pragma once
#include <span>
#include <vector>

#include "morvane/binding/PatchRecords.h"
#include "morvane/binding/PatchRows.h"

namespace mrvn {

// The one ordered main table, in application order.
std::span<const PatchRow> PatchRows();

// The main table as derived at start-up by ApplyPatchTable().
extern std::vector<PatchRecord> gPatchTable;

// Start-up: derives the main table from its rows and applies it, site by site
// all or nothing, only on the game build whose offsets it holds; on any other
// build nothing is written and 0 is returned. Logs how many records it applied.
int ApplyPatchTable();

}   // namespace mrvn
