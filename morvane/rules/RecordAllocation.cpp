/*
 * Allocates the host's unit, monster-data, player-data and item-data records from a host memory
 * pool, clearing each block and ending the process through FatalError when the pool gives nothing.
 * A unit's type data hangs off its typeData field. AllocatePlayerData draws from the pool stored
 * in the unit, so it follows AllocateUnitRecord. AllocateItemData takes its pool as an argument.
 * The extern "C" stdcall functions at the end only forward to the namespaced ones.
 */
#include "morvane/rules/RecordAllocation.h"

#include <cstring>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/FatalError.h"

namespace mrvn {

namespace {

constexpr int32_t kItemDataUnset = -1;

// A cleared block from the host's pool. The host never handles a null record
// here, so running on would only fault later, far from the cause.
void* AllocateCleared(void* pool, uint32_t size, int32_t line, const char* failure) {
    void* block = FOG_AllocPoolMemory(pool, size, kRecordAllocationSource, line, 0);
    if (block == nullptr) FatalError(failure);
    // Clearing leaves every field not set below at 0, so callers may rely on zeroed records.
    std::memset(block, 0, size);
    return block;
}

}   // namespace

Unit* AllocateUnitRecord(void* pool, int32_t type) {
    auto* unit =
        static_cast<Unit*>(AllocateCleared(pool, kUnitSize, kUnitRecordLine, "Could not allocate unit record"));
    // Only monsters get type data here; every other type keeps a null typeData, which
    // AllocatePlayerData requires.
    if (type == kUnitMonster)
        unit->typeData = AllocateCleared(pool, kMonsterDataSize, kMonsterDataLine, "Could not allocate monster data");
    unit->type = type;
    // Stored so AllocatePlayerData can draw the player data and its sub-records from the same
    // pool.
    unit->memoryPool = pool;
    return unit;
}

uint32_t PlayerAllocationMask() {
    const int32_t* entries = *CellTarget<host_types::D2COMMON_OffA1420>(D2COMMON_OffA1420);
    const int32_t count = *CellTarget<host_types::D2COMMON_OffA1424>(D2COMMON_OffA1424);
    if (entries == nullptr) return 0;
    // For example, entries {0, 3, 1} give i = 2 and mask 4; a first match at index 5 or beyond, a
    // null table or no match gives 0.
    for (int32_t i = 0; i < count; ++i)
        if (entries[i] == 1) return i < 5 ? 1u << i : 0;   // (1 << i) & 0x1F
    return 0;
}

PlayerData* AllocatePlayerData(Unit* unit) {
    if (unit == nullptr) FatalError("Could not allocate player data on null unit");
    if (unit->typeData != nullptr) FatalError("Could not allocate player data because it is already allocated");
    void* pool = unit->memoryPool;
    auto* data = static_cast<PlayerData*>(
        AllocateCleared(pool, kPlayerDataSize, kPlayerDataLine, "Could not allocate player data"));
    unit->typeData = data;
    for (void*& record : data->questRecords) record = D2COMMON_AllocQuestRecord(pool);
    for (void*& record : data->allocationRecords) record = D2COMMON_Ord10309(pool);
    data->allocationMask = PlayerAllocationMask();   // +0x4C stays 0 from the clearing
    // Without a game the frame stays 0 from the clearing.
    if (unit->game != nullptr) data->allocationFrame = static_cast<int32_t>(unit->game->frame);
    return data;
}

ItemData* AllocateItemData(void* pool, Unit* unit) {
    if (unit == nullptr || unit->type != kUnitItem) return nullptr;
    auto* data =
        static_cast<ItemData*>(AllocateCleared(pool, kItemDataSize, kItemDataLine, "Could not allocate item data"));
    // Set to -1 so this field does not read as the 0 the clearing left.
    data->allocationMark = kItemDataUnset;
    unit->typeData = data;
    return data;
}

}   // namespace mrvn

extern "C" mrvn::Unit* MRVN_STDCALL AllocateUnitRecord(void* pool, int32_t type) {
    return mrvn::AllocateUnitRecord(pool, type);
}

extern "C" mrvn::PlayerData* MRVN_STDCALL AllocatePlayerData(mrvn::Unit* unit) {
    return mrvn::AllocatePlayerData(unit);
}

extern "C" mrvn::ItemData* MRVN_STDCALL AllocateItemData(void* pool, mrvn::Unit* unit) {
    return mrvn::AllocateItemData(pool, unit);
}
