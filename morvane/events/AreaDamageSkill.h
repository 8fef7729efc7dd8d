// The area damage skill, a server skill function (ServerSkillFunctions.h's
// convention) that a unit event also runs, so it sits with the unit events.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/Forward.h"

namespace mrvn {

// Area damage around the caster's path target (do entry 163; also a unit
// event's, with skill 358 at level 1): the record of the blow the caster is
// dealing with another skill, else a monster's own skill damage, three
// quarters of it from level 2 on, handed to AreaEventHitCallback for every
// unit within calc 3. 0 without a target, in a level with a town area, or for
// a skill without its record.
// DoAreaDamageSkill: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn
