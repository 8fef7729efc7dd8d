/*
 * Looks up a client unit by finding its type's hash table in the host's array of tables, then
 * asking the host's search routine for the id within its bucket.
 */
#include "morvane/client/ClientUnits.h"

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"

namespace mrvn {

namespace {
constexpr uintptr_t kUnitHashTableBytes = 512;   // 128 buckets of a unit pointer
constexpr uint32_t kHashBucketMask = 0x7F;
}   // namespace

Unit* FindClientUnit(uint32_t type, uint32_t id) noexcept {
    if (type >= kClientUnitTableTypes) return nullptr;
    // For example, type 2 starts 1024 bytes in.
    const uintptr_t table = BoundAddress(acc::D2CLIENT_UnitHashTables) + type * kUnitHashTableBytes;
    return MrvnOut_D2CLIENT_FindUnitInHashTable(id & kHashBucketMask, id,
                                                FromHostWord<Unit*>(static_cast<uint32_t>(table)), type);
}

}   // namespace mrvn
