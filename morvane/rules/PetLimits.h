// Two host decisions about pets, taken at the host's own call sites: where a
// unit is sent when the host looks for its owner, and whether a player may
// add a pet of the types the mod limits (28, counted against type 3). Every
// case they do not decide goes to the host routine the site called before,
// with the same values.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// A unit owned by a player goes to its owner (D2GAME_MoveUnitToUnit) unless
// it is dying or dead (modes 0 and 12), when the owner is the answer. Any
// other unit is the host's (D2GAME_Off1F600).
uint32_t ResolvePetOwner(Unit* unit, uint32_t record);

// Pet types 3 and 28 of a player: the pet limit, and the item of a class-291
// pet put on the ground before the type-3 pets are dismissed. Other types go
// to the host (D2GAME_Off96EA0).
uint32_t SummonPetRule(int32_t type, Unit* unit, GameInstance* game, uint32_t value);

}   // namespace mrvn

// Entered from host code through their inbound bridges, with the rows'
// values in order; nothing thrown leaves them (a fault is logged and the
// host routine of the site decides, or 0 when that fails as well).
// ResolvePetOwnerHook, SummonPetRuleHook: declared from their bridge rows in morvane/binding/Bridges.h.
