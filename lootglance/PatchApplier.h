// Writes a patch table into the host's modules.
#pragma once
#include "lootglance/PatchRecord.h"

namespace lootglance {

// Applies records in order until the end record (result 1). A record with a
// module id outside the table, an offset of 0, an absent module, a fill
// longer than kMaxFillSize or a write that does not land (plat::WriteCode:
// the record's bytes are then as they were) stops the walk (result 0): the
// records before it stay applied, the rest are not written. The writes go into
// this process, the only one the plug-in patches.
int ApplyClientPatchTable(const PatchRecord* table);

}   // namespace lootglance
