// Writes a patch table into the host's modules.
#pragma once
#include "lootglance/PatchRecord.h"
#include "platform/Platform.h"

namespace lootglance {

// Applies records in order until the end record (result 1). A record with a
// module id outside the table, an offset of 0, an absent module, a fill
// longer than kMaxFillSize or a write the system reports failed stops the walk
// (result 0): the records before it stay applied, the rest are not written.
int ApplyClientPatchTable(plat::ProcessHandle process, const PatchRecord* table);

}  // namespace lootglance
