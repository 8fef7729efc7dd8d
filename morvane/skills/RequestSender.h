// What every server handler of a client request checks before it touches
// anything: the sender is a player of the game the request came in, an item
// the request names lies in the sender's own inventory or on its cursor, and
// a unit it reaches for stands beside it. A refusal is one warning line
// naming the handler and the sender's unit id.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// A player unit with player data whose game is `game`.
bool IsPlayerOfGame(const GameInstance* game, const Unit* player);

// The item with the id among the player's inventory items (every page), by
// the host's inventory walk, or null. The walk stops after a bound, so a
// chain the host relinks into a cycle cannot hold the server thread.
Unit* FindOwnInventoryItem(Unit* player, uint32_t itemId);
// True when the item is one of the player's inventory items.
bool HoldsInInventory(Unit* player, const Unit* item);
// The player's cursor item when it has the id, or null. The inventory walk
// does not list the cursor item: it is asked for as such.
Unit* FindCursorItem(Unit* player, uint32_t itemId);

// How far from the sender a unit it trades or stores with may stand, in the
// host's position units. Not confirmed against the host: the host opens a
// trade or the stash only next to the unit, which stands still meanwhile;
// this leaves room for the few steps either may have made.
inline constexpr int32_t kInteractReach = 20;
// The unit is of the player's game, in its act and level, and within reach.
bool IsBeside(Unit* player, Unit* unit);
// A monster not dying and not dead.
bool IsAliveMonster(const Unit* unit);
// The player interacts with a stash object of its game that stands beside it.
bool IsStashInReach(GameInstance* game, Unit* player);

// "<handler> refused the request of player unit <id>: <why> <value>".
void LogRefusedRequest(const char* handler, const Unit* player, const char* why, int64_t value = 0) noexcept;

}   // namespace mrvn
