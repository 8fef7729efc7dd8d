/*
 * Looks up the unit of the NPC whose trade screen is open and tells whether it is the map gambler;
 * the unit FindTradingNpc returns is the one IsMapGambler expects to be given.
 */
#include "morvane/client/TradingNpc.h"

#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/ClientUnits.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

Unit* FindTradingNpc(uint32_t* id) {
    // The variable is not 4-byte aligned in the host's image.
    std::memcpy(id, reinterpret_cast<const void*>(*D2CLIENT_NpcUnitId()), sizeof *id);
    return FindClientUnit(kUnitMonster, *id);
}

bool IsMapGambler(Unit* npc) {
    if (npc == nullptr || npc->classId != kMonsterClassGambler) return false;
    Room* room = D2COMMON_GetUnitRoom(npc);
    // A gambler with no room does not count as a map gambler.
    return room != nullptr && IsMapLevel(D2COMMON_GetLevelIdFromRoom(room));
}

}   // namespace mrvn
