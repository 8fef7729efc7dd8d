#include "morvane/skills/RequestSender.h"

#include <spdlog/spdlog.h>

#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

namespace {

// More items than any inventory of the host holds (every page together).
constexpr int kInventoryWalkBound = 4096;

template <class Visit>
Unit* WalkInventory(Unit* player, Visit visit) {
    if (player == nullptr || player->inventory == nullptr) return nullptr;
    int steps = 0;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(player->inventory); item != nullptr && steps < kInventoryWalkBound;
         item = D2COMMON_GetNextInventoryItem(item), ++steps)
        if (visit(item)) return item;
    return nullptr;
}

}   // namespace

bool IsPlayerOfGame(const GameInstance* game, const Unit* player) {
    return game != nullptr && player != nullptr && player->type == kUnitPlayer && player->typeData != nullptr &&
           player->game == game;
}

Unit* FindOwnInventoryItem(Unit* player, uint32_t itemId) {
    return WalkInventory(player, [itemId](Unit* item) {
        return item->type == kUnitItem && static_cast<uint32_t>(item->unitId) == itemId && item->typeData != nullptr;
    });
}

bool HoldsInInventory(Unit* player, const Unit* item) {
    return item != nullptr && WalkInventory(player, [item](Unit* held) { return held == item; }) != nullptr;
}

void LogRefusedRequest(const char* handler, const Unit* player, const char* why, int64_t value) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("{} refused the request of player unit {}: {} {}", handler,
                         player != nullptr ? player->unitId : -1, why, value);
    } catch (...) {
        // A log line that cannot be written (out of memory) is dropped.
    }
}

}   // namespace mrvn
