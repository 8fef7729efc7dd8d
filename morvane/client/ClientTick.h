// The client's own 40 ms tick (run by the tick thread): it notices the local
// player entering and leaving a game, counts the buff timers down, copies the
// HP/MP text settings into the host's flags and picks up gold next to the
// player. The gold step walks a room's unit chain, which the host's receive
// path changes and frees units from: the tick only marks it due, and the
// game's own frame (the view-overlay draw, GameFrameHook) walks.
#pragma once
#include <atomic>
#include <cstdint>

#include "morvane/binding/records/Forward.h"

namespace mrvn {

// 1 once a tick has seen the local player, 0 again once one sees none.
// Written by the tick thread only; others may read it.
extern std::atomic<int32_t> gInGame;

// One tick; the counter (the tick thread's pass, 0 to 999,999) changes
// nothing. Entered from the tick thread, whose loop catches what it throws.
void ClientTick(uint32_t counter);
// Set by the tick where its gold step stands, taken by the next game frame.
extern std::atomic<bool> gGoldPickUpDue;

// 1: a game was entered (the chat log's last lines are shown again).
// 0: a game was left (every cached panel image is forgotten).
void OnGameTransition(int32_t entering);
// Asks the server to pick up the first gold pile in reach in the player's own
// room, while the player can carry more gold; at most one request a call.
void AutoPickUpGold(Unit* player);
// On the game's frame: the gold step for the local player when a tick marked
// it due since the last frame (at most one walk per tick). The frame's
// hook runs it as a guarded step of its own.
void RunDueGoldPickUp();

}   // namespace mrvn
