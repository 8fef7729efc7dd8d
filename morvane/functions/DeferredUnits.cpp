#include "morvane/functions/DeferredUnits.h"

#include <array>

#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

struct KeptUnit {
    uint32_t handle = 0;   // 0: free
    UnitKey key;
};

// Server hooks and timed events run on the game's server thread.
std::array<KeptUnit, kKeptUnitSlots> gKeptUnits;
uint32_t gLastHandle = 0;

// More units than the host's hash chains of one game hold; a chain the host
// relinks into a cycle cannot hold the server thread.
constexpr int kMostUnitsWalked = 1 << 16;

// Handles are positive int32 values so that they pass through a value word unchanged.
constexpr uint32_t kLargestHandle = 0x7FFFFFFF;

}   // namespace

UnitKey KeyOfUnit(const Unit* unit) {
    if (unit == nullptr) return {};
    return {unit->type, unit->unitId};
}

Unit* FindKeyedUnit(GameInstance* game, UnitKey key) {
    if (game == nullptr || key.type < 0) return nullptr;
    Unit* unit = FindGameUnit(game, key.id, key.type);
    // The host's look-up is by id within a type: a unit of another type is not the one kept.
    return unit != nullptr && unit->type == key.type && unit->unitId == key.id ? unit : nullptr;
}

Unit* StillInGame(GameInstance* game, Unit* kept) {
    if (game == nullptr || kept == nullptr) return nullptr;
    int walked = 0;
    for (const auto* buckets : {&game->monsterBuckets, &game->objectBuckets})
        for (Unit* head : *buckets)
            for (Unit* unit = head; unit != nullptr && walked < kMostUnitsWalked; unit = unit->hashNext, ++walked)
                if (unit == kept) return kept;
    return nullptr;
}

Unit* KeptUnitOfClass(GameInstance* game, Unit* kept, int32_t type, int32_t classId) {
    Unit* unit = StillInGame(game, kept);
    if (unit == nullptr || unit->game != game || unit->type != type || unit->classId != classId) return nullptr;
    return unit;
}

int32_t KeepUnitKey(UnitKey key) {
    gLastHandle = gLastHandle >= kLargestHandle ? 1 : gLastHandle + 1;
    KeptUnit& slot = gKeptUnits[gLastHandle % kKeptUnitSlots];
    slot.handle = gLastHandle;
    slot.key = key;
    return static_cast<int32_t>(gLastHandle);
}

bool TakeUnitKey(int32_t handle, UnitKey* key) {
    if (handle <= 0) return false;
    KeptUnit& slot = gKeptUnits[static_cast<uint32_t>(handle) % kKeptUnitSlots];
    if (slot.handle != static_cast<uint32_t>(handle)) return false;
    *key = slot.key;
    slot.handle = 0;
    return true;
}

}   // namespace mrvn
