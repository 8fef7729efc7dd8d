// The NPC whose trade screen is open, as the store button and its hotkey find it.
#pragma once
#include <cstdint>

#include "morvane/binding/records/Unit.h"

namespace mrvn {

// The id in D2CLIENT_NpcUnitId goes to `id`; the unit of that id among the
// client's monsters is returned, null when there is none.
Unit* FindTradingNpc(uint32_t* id);

// The map gambler: NPC class 147 standing in a map level. Its trade screen
// has no buy/sell button.
bool IsMapGambler(Unit* npc);

}   // namespace mrvn
