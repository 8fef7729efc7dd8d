// The plug-in's patch record: one value or one repeated byte written into a
// host module at a fixed offset. It is the mod library's record (the header is
// shared as source, nothing is linked); only the module numbering differs
// (HostModules.h: the module field holds a HostModuleId, kEndOfTable ends a table).
#pragma once
#include "morvane/binding/PatchRecords.h"

namespace lootglance {

using PatchRecord = mrvn::PatchRecord;
using mrvn::kMaxFillSize;   // the longest byte fill a record may ask for

}   // namespace lootglance
