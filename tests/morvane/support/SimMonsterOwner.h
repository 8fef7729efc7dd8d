// A monster owned by a unit, as the host's summons and hirelings are: its AI
// control record names the owner (owned, with the owner's id and type).
#pragma once

#include "morvane/binding/records/HostRecords.h"

namespace mrvn::testing {

inline void SetMonsterOwner(Unit* monster, Unit* owner) {
    MonsterAiControl* control = MonsterDataOf(monster)->aiControl;
    control->hasOwner = 1;
    control->ownerId = owner->unitId;
    control->ownerType = owner->type;
}

}   // namespace mrvn::testing
