// What every server handler of a client request checks before it touches
// anything: the sender is a player of the game the request came in, and an
// item the request names lies in the sender's own inventory. A refusal is
// one warning line naming the handler and the sender's unit id.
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

// "<handler> refused the request of player unit <id>: <why> <value>".
void LogRefusedRequest(const char* handler, const Unit* player, const char* why, int64_t value = 0) noexcept;

}   // namespace mrvn
