// A party moved through a portal from the maps' meeting point
// (morvane/functions/Portals.h). Server thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// Counts (`act` 0) or moves through the portal (`act` 1) the player and every
// other player gathered at the meeting point (others below character level 80
// only for the special-portal levels). The number of players; 0 and update
// code 19 on the player when refused.
int32_t MovePartyThroughPortal(GameInstance* game, Unit* player, Unit* portal, int32_t targetLevel, int32_t act);

}   // namespace mrvn
