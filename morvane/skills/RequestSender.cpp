/*
 * Checks a client request's sender and what it names before a handler acts: the sender's game, an
 * item in its inventory or on its cursor, a unit or stash object within reach. The inventory
 * lookups share one bounded walk over the host's item chain, which takes a predicate and returns
 * the first item it accepts. IsStashInReach builds on IsBeside, which compares game, act, level
 * and distance in turn.
 */
#include "morvane/skills/RequestSender.h"

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

// The host's stash object (not confirmed against the host: the class of its
// object table's stash row).
constexpr int32_t kStashObjectClass = 267;
// The host's monster modes of a death and of a corpse.
constexpr int32_t kMonsterModeDying = 0;

// More items than any inventory of the host holds (every page together).
constexpr int kInventoryWalkBound = 4096;

// Visits items in chain order; null when the player or its inventory is null, when nothing
// matches, or once kInventoryWalkBound items have been visited.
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
        // The unit id is compared as unsigned, and an item without item data is passed over even
        // when its id matches.
        return item->type == kUnitItem && static_cast<uint32_t>(item->unitId) == itemId && item->typeData != nullptr;
    });
}

bool HoldsInInventory(Unit* player, const Unit* item) {
    // Matches by pointer only, so a null item is refused before any walk.
    return item != nullptr && WalkInventory(player, [item](Unit* held) { return held == item; }) != nullptr;
}

Unit* FindCursorItem(Unit* player, uint32_t itemId) {
    if (player == nullptr || player->inventory == nullptr) return nullptr;
    Unit* item = D2COMMON_Ord11017(player->inventory);
    if (item == nullptr || item->type != kUnitItem || item->typeData == nullptr ||
        static_cast<uint32_t>(item->unitId) != itemId)
        return nullptr;
    return item;
}

bool IsBeside(Unit* player, Unit* unit) {
    if (player == nullptr || unit == nullptr || unit->game != player->game) return false;
    // Both level ids are equal by then, so a negative one means neither unit has a known level and
    // they never count as beside each other.
    if (unit->act != player->act || UnitLevelId(unit) != UnitLevelId(player) || UnitLevelId(unit) < 0) return false;
    // The bound is inclusive: a unit exactly kInteractReach away is still in reach.
    return D2COMMON_GetUnitDistance(unit, player) <= kInteractReach;
}

bool IsAliveMonster(const Unit* unit) {
    return unit != nullptr && unit->type == kUnitMonster && unit->mode != kMonsterModeDying &&
           unit->mode != kMonsterModeDead;
}

bool IsStashInReach(GameInstance* game, Unit* player) {
    if (player == nullptr || player->interactFlag == 0 || player->interactUnitType != kUnitObject) return false;
    Unit* stash = MrvnOut_D2GAME_FindUnit(game, static_cast<uint32_t>(player->interactUnitId), kUnitObject);
    // Besides the class, the found unit's type is checked again and it must stand beside the
    // player.
    return stash != nullptr && stash->type == kUnitObject && stash->classId == kStashObjectClass &&
           IsBeside(player, stash);
}

void LogRefusedRequest(const char* handler, const Unit* player, const char* why, int64_t value) noexcept {
    try {
        // With no default logger nothing is written; a null player is logged as unit -1.
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("{} refused the request of player unit {}: {} {}", handler,
                         player != nullptr ? player->unitId : -1, why, value);
    } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
    }
}

}   // namespace mrvn
