// The owner look-up of pets and the limit on the pets a player adds.
#include "morvane/rules/PetLimits.h"

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/PetFunctions.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// This is the kind handed to D2GAME_MoveUnitToUnit, the same 3 the pet rule sends for a pet far
// from its owner.
constexpr int32_t kMoveToOwnerMode = 3;
constexpr int32_t kCurrentPetAsked = 1;
constexpr uint32_t kDropSpotMask = 0x805;
constexpr int32_t kDropSpotSize = 1;
constexpr int32_t kNearSpotSize = 2;
constexpr int32_t kNearSpotRadius = 7;
constexpr int32_t kItemTakenOut = 1;

bool IsDyingOrDead(const Unit* unit) { return unit->mode == kPlayerModeDying || unit->mode == kMonsterModeDead; }

// The item of the pet goes to the ground near it: 1 when a spot was found
// and the host was asked to drop it there (nothing to drop is no failure).
bool DropNearPet(GameInstance* game, Unit* pet, Unit* item) {
    Room* room = D2COMMON_GetUnitRoom(pet);
    int32_t x = 0, y = 0;
    GetUnitPosition(pet, &x, &y);
    // A coordinate below 1, which includes the unknown (0, 0), leaves no spot to search from.
    if (x < 1 || y < 1) return false;
    // A blocked spot is moved to the nearest free spot of size 2 within radius 7; room and the
    // coordinates are passed by address, so each search can replace them for the next.
    if (IsPositionBlocked(&room, &x, &y, kDropSpotSize, kDropSpotMask, false) != 0 &&
        FindNearestFreePosition(&room, &x, &y, kNearSpotSize, kDropSpotMask, kNearSpotRadius, false) == 0)
        return false;
    // The size-1 room check runs on whatever spot the earlier step left, and it must also succeed.
    if (FindFreePositionInRoom(&room, &x, &y, kDropSpotSize) == 0) return false;
    // Not handed to the host without an item: its drop has nothing to place.
    if (item != nullptr)
        MrvnOut_D2GAME_OffE990(static_cast<uint32_t>(x), room, item, game, pet, static_cast<uint32_t>(y));
    return true;
}

}   // namespace

uint32_t ResolvePetOwner(Unit* unit, uint32_t record) {
    Unit* owner = GetOwnerUnit(unit, false);
    // A unit with no owner, or with a non-player owner, goes to the host routine with its original
    // values.
    if (owner == nullptr || owner->type != kUnitPlayer) return MrvnOut_D2GAME_Off1F600(HostWord(unit), record);
    if (IsDyingOrDead(unit)) return HostWord(owner);
    // The second value is handed on as the game of the move.
    return MrvnOut_D2GAME_MoveUnitToUnit(unit, FromHostWord<GameInstance>(record), owner, kMoveToOwnerMode, 0, 0, 0);
}

uint32_t SummonPetRule(int32_t type, Unit* unit, GameInstance* game, uint32_t value) {
    if (type != kPetTypeCountedAgainst && type != kPetTypeLimited)
        return MrvnOut_D2GAME_Off96EA0(static_cast<uint32_t>(type), HostWord(unit), HostWord(game), value);
    const PlayerData* data = PlayerDataOf(unit);
    if (data == nullptr) return 0;
    // Missing player data answers 0, while a player without pet lists answers 1 before any limit
    // is enforced.
    if (data->petLists == nullptr) return 1;
    const int32_t allowed = EnforcePetLimit(game, unit, 0, 0);
    // Type 28 ends with the limit's own answer; only type 3 goes on to the item carrier.
    if (type == kPetTypeLimited) return static_cast<uint32_t>(allowed);

    // For a dying or dead player, the mode itself is the answer.
    if (unit->mode == kPlayerModeDying || unit->mode == kPlayerModeDead) return static_cast<uint32_t>(unit->mode);
    Unit* pet = MrvnOut_D2GAME_Off96A40(unit, kCurrentPetAsked, game, static_cast<uint32_t>(kPetTypeCountedAgainst));
    // Any pet other than the item carrier, or no pet at all, is returned as a host word.
    if (pet == nullptr || pet->classId != kMonsterClassItemCarrier) return HostWord(pet);
    Unit* item = pet->inventory == nullptr ? nullptr : D2COMMON_GetFirstInventoryItem(pet->inventory);
    if (item != nullptr && item->type != kUnitItem) item = nullptr;
    // The item goes to D2GAME_Off107E0 before a drop spot is looked for, so this happens even when
    // no spot is found.
    if (item != nullptr) MrvnOut_D2GAME_Off107E0(game, item, kItemTakenOut);
    if (!DropNearPet(game, pet, item)) return 0;
    // Pets are dismissed only after a successful drop; a drop that finds no spot answers 0 and
    // keeps them.
    return DismissPetsOfType3(game, unit) ? 1 : 0;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL ResolvePetOwnerHook(mrvn::Unit* unit, uint32_t record) {
    return mrvn::ResolvePetOwner(unit, record);
}

extern "C" uint32_t MRVN_STDCALL SummonPetRuleHook(int32_t type, mrvn::Unit* unit, mrvn::GameInstance* game,
                                                   uint32_t value) {
    return mrvn::SummonPetRule(type, unit, game, value);
}
