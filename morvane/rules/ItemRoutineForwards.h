// Own routines that only hand an item on to a host routine, in the order the
// host routine takes its values.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// The host's routine that removes an item or puts it back (D2Game+0xD39B0),
// with (item, unit, game); its answer.
int32_t CallGameItemRoutineD39B0(GameInstance* game, Unit* unit, Unit* item);

}   // namespace mrvn
