#include "morvane/client/TradingNpc.h"

#include <cstring>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

namespace {
constexpr int32_t kMonsterHashTable = kUnitMonster;
constexpr uint32_t kUnitHashTableBytes = 512;
}   // namespace

Unit* FindTradingNpc(uint32_t* id) {
    // The variable is not 4-byte aligned in the host's image.
    std::memcpy(id, reinterpret_cast<const void*>(*D2CLIENT_NpcUnitId()), sizeof *id);
    const uintptr_t monsters = BoundAddress(acc::D2CLIENT_UnitHashTables) + kMonsterHashTable * kUnitHashTableBytes;
    return reinterpret_cast<Unit*>(
        MrvnOut_D2CLIENT_FindUnitInHashTable(*id & 0x7F, *id, static_cast<uint32_t>(monsters), kMonsterHashTable));
}

}   // namespace mrvn
