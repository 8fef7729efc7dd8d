/*
 * Hooks on the host's item-drop paths. ConvertDropToStackCode swaps three rune codes for their
 * stacked forms in level 109 and may add a map drop on Hell. CreateDropItemHook gives every item
 * it drops the socket filler property, and CreateDropAtUnit places a treasure-class item next to a
 * unit and may reserve it for one nearby player. DropProgress records when the host drop has been
 * asked, so a guarded step that fails afterwards returns that item instead of dropping a second
 * one. A reservation is kept only once its release event is scheduled, and ReleaseLootAllocation,
 * run by that event, clears it and marks the item for the other nearby players who have a client.
 */
#include "morvane/rules/ItemDropHooks.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/FreePositions.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/rules/AreaModifiers.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/rules/ItemLootMarks.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

// The rune town and its three runes, whose stacked forms drop there.
constexpr int32_t kRuneTownLevel = 109;
struct RuneSubstitution {
    uint32_t code;
    uint32_t stacked;
};
// The codes are compared as ItemCode words, and the stacked code replaces the plain one for the
// drop.
constexpr RuneSubstitution kRuneSubstitutions[] = {
    {ItemCode("r07 "), ItemCode("r07s")},
    {ItemCode("r08 "), ItemCode("r08s")},
    {ItemCode("r09 "), ItemCode("r09s")},
};

// The first-tier map that comes first with a quality-6 drop whose last value is 1 on Hell.
constexpr int32_t kMapDropLast = 1;
constexpr uint8_t kDifficultyHell = 2;
// A level is drawn from header set 10, and the map item code of that level is what gets dropped.
constexpr int kFirstTierMapSet = 10;
constexpr int32_t kMapItemLevel = 99;
constexpr int32_t kMapLast = 1;

// The treasure-class item's spot and record.
constexpr int32_t kSpotSize = 1;
constexpr uint32_t kSpotMask = 0x805;
// When the spot is blocked, a free position is searched with size 2 within radius 7. Finding none
// gives no item.
constexpr int32_t kNearSearchSize = 2;
constexpr int32_t kNearSearchRadius = 7;
constexpr int32_t kRoomSearchSize = 1;
constexpr int32_t kDropCreationKind = 3;
constexpr int16_t kCreateField28 = 1;
constexpr uint32_t kCreationFlagOne = 1;
constexpr int32_t kSocketFillerModifierKind = 6;

// What the allocation's release hands the host's mark routine.
constexpr uint32_t kReleaseMarkValue = 3;

// How far a drop hook got: once the drop it answers with was asked of the
// host, it is never asked again.
struct DropProgress {
    // started is set before the host is called, so a fault inside the host drop itself also
    // prevents a second drop. The hook then answers with the null item.
    bool started = false;
    Unit* item = nullptr;
};

Unit* HostDropByCode(int32_t itemLevel, uint32_t code, Unit* unit, GameInstance* game, int32_t quality, int32_t last) {
    return MrvnOut_D2GAME_DropItemByCode(static_cast<uint32_t>(itemLevel), code, unit, game,
                                         static_cast<uint32_t>(quality), static_cast<uint32_t>(last));
}

Unit* DropWithProgress(DropProgress& progress, int32_t itemLevel, uint32_t code, Unit* unit, GameInstance* game,
                       int32_t quality, int32_t last) {
    progress.started = true;
    progress.item = HostDropByCode(itemLevel, code, unit, game, quality, last);
    return progress.item;
}

// Returns 0 for any code that is not one of the three runes, and ConvertDrop treats 0 as no
// substitution.
uint32_t StackedRuneCode(uint32_t code) {
    for (const RuneSubstitution& rune : kRuneSubstitutions)
        if (rune.code == code) return rune.stacked;
    return 0;
}

// For example, r07 dropped in level 109 becomes r07s at normal quality with the same last value. A
// rare drop with last 1 on Hell first adds a map drop of item level 99, which progress does not
// track, and then still makes the original drop. Outside level 109, or with a null game, the drop
// passes through unchanged.
Unit* ConvertDrop(DropProgress& progress, int32_t itemLevel, uint32_t code, Unit* unit, GameInstance* game,
                  int32_t quality, int32_t last) {
    if (game != nullptr && UnitLevelId(unit) == kRuneTownLevel) {
        if (const uint32_t stacked = StackedRuneCode(code); stacked != 0)
            return DropWithProgress(progress, itemLevel, stacked, unit, game, kItemQualityNormal, last);
        if (quality == kItemQualityRare && last == kMapDropLast && game->difficulty == kDifficultyHell) {
            // A map code of 0 means the drawn level has no map item, and the extra drop is
            // skipped.
            const uint32_t map = GetMapItemCodeOfLevel(DrawFromHeaderSet(kFirstTierMapSet));
            if (map != 0) HostDropByCode(kMapItemLevel, map, unit, game, kItemQualityNormal, kMapLast);
        }
    }
    return DropWithProgress(progress, itemLevel, code, unit, game, quality, last);
}

// The unit ids of the living players in a room and the rooms adjacent to it,
// each room once (the room itself whether or not the host's list holds it).
template <class Visit>
void ForLivingPlayersAround(Room* room, Visit&& visit) {
    // Walks the room's unit list and skips players in the dying or dead mode.
    auto walk = [&](Room* in) {
        for (Unit* unit = in->firstUnit; unit != nullptr; unit = unit->roomNext)
            if (unit->type == kUnitPlayer && unit->mode != kPlayerModeDying && unit->mode != kPlayerModeDead)
                visit(unit);
    };
    walk(room);
    Room** rooms = nullptr;
    int32_t count = 0;
    D2COMMON_GetAdjacentRooms(room, &rooms, &count);
    for (int32_t i = 0; rooms != nullptr && i < count; ++i) {
        Room* adjacent = rooms[i];
        // Skips null entries, the room itself, which was already walked, and any room listed
        // earlier, so each room is visited once even if the host's list repeats it.
        if (adjacent == nullptr || adjacent == room || std::find(rooms, rooms + i, adjacent) != rooms + i) continue;
        walk(adjacent);
    }
}

// An ordered set of ascending ids in fixed storage.
class CandidateSet {
public:
    // Keeps ids_ sorted and ignores duplicates. For example, inserting 5 into {3,9} finds 9 with
    // lower_bound, shifts it right and gives {3,5,9}. Once the set is full, further ids are
    // dropped and the warning is logged only once per set.
    void Insert(int32_t id) {
        int32_t* end = ids_ + size_;
        int32_t* at = std::lower_bound(ids_, end, id);
        if (at != end && *at == id) return;
        if (size_ == kLootCandidateSlots) {
            if (!overflowLogged_)
                if (auto* logger = spdlog::default_logger_raw())
                    logger->warn("Loot allocation: more than {} players near a drop", kLootCandidateSlots);
            overflowLogged_ = true;
            return;
        }
        std::copy_backward(at, end, end + 1);
        *at = id;
        ++size_;
    }
    int size() const { return size_; }
    int32_t at(int index) const { return ids_[index]; }

private:
    int32_t ids_[kLootCandidateSlots] = {};
    int size_ = 0;
    bool overflowLogged_ = false;
};

void AllocateToNearbyPlayer(GameInstance* game, Unit* item, Room* room) {
    ItemData* data = ItemDataOf(item);
    // Only items that IsItemLootAllocated reports as allocated are reserved, and an item without
    // item data is left alone.
    if (data == nullptr || IsItemLootAllocated(item) == 0) return;
    CandidateSet candidates;
    ForLivingPlayersAround(room, [&](Unit* player) { candidates.Insert(player->unitId); });
    if (candidates.size() == 0) return;
    // The index falls in [0, size). With 3 candidates and a draw of 7, the index is 7 % 3 = 1,
    // which picks the second-smallest id.
    const int32_t chosen = candidates.at(NextRandom() % candidates.size());
    // Without its release event the item would stay reserved for good: no event, no reservation.
    if (ScheduleUnitEvent(game, item, kTimedEventCallback, static_cast<int32_t>(game->frame + kLootAllocationFrames),
                          &MrvnEdge_ReleaseLootAllocation, 0, 0) == nullptr) {
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("Loot allocation: the release event could not be scheduled; the item stays free");
        return;
    }
    // allocatedTo is written only after the release event exists, so a reservation never lacks a
    // release.
    data->allocatedTo = chosen;
}

// made is an out parameter, so the caller still receives the item when a later step such as the
// socket filler or the allocation fails.
Unit* CreateAtUnit(Unit*& made, Unit* unit, GameInstance* game, int32_t recordIndex, int32_t quality, int32_t value,
                   uint32_t flags) {
    if (recordIndex < 0 || unit == nullptr || game == nullptr) return nullptr;
    Room* room = D2COMMON_GetUnitRoom(unit);
    const int32_t level = LevelIdOfRoom(room);
    int32_t x = 0, y = 0;
    GetUnitPosition(unit, &x, &y);
    // The item level is taken before the room and position checks, so it is computed even when no
    // item results.
    const int32_t itemLevel = CallUnitMethodIfSet(game, unit);
    if (room == nullptr || x <= 0 || y <= 0) return nullptr;
    if (IsPositionBlocked(&room, &x, &y, kSpotSize, kSpotMask, false) != 0 &&
        FindNearestFreePosition(&room, &x, &y, kNearSearchSize, kSpotMask, kNearSearchRadius, false) == 0)
        return nullptr;
    if (FindFreePositionInRoom(&room, &x, &y, kRoomSearchSize) == 0) return nullptr;

    ItemCreateRecord record = NewItemCreateRecord(game, unit, recordIndex, itemLevel, quality);
    record.kind = kDropCreationKind;
    record.x = x;
    record.y = y;
    record.room = room;
    record.field28 = kCreateField28;
    record.dropValue = value;
    record.flags = flags;
    // A monster of class kMonsterClassDropsFlagOne adds flag bit 1 to the caller's flags.
    if (unit->type == kUnitMonster && unit->classId == kMonsterClassDropsFlagOne) record.flags |= kCreationFlagOne;
    made = D2GAME_CreateItem(game, &record, 0);
    if (made == nullptr) return nullptr;

    if (IsMapLevel(level)) {
        // The area modifier's value is a percentage. For example, a chance of 25 fills the socket
        // when NextRandom() % 100 is below 25, and a value of 0 or less never does.
        const int32_t chance = GetAreaModifierParam(game, kSocketFillerModifierKind);
        if (chance > 0 && NextRandom() % 100 < chance) GiveSocketFillerProperty(made);
    }
    if (game->lootAllocation != 0) AllocateToNearbyPlayer(game, made, room);
    return made;
}

// An allocatedTo of 0 means no reservation. It is cleared before the ground and room checks, so
// the item is freed even when it is no longer on the ground, and only then are the other players
// marked.
void ReleaseAllocation(Unit* item) {
    ItemData* data = ItemDataOf(item);
    if (data == nullptr || data->allocatedTo == 0) return;
    const int32_t chosen = data->allocatedTo;
    data->allocatedTo = 0;
    if (item->mode != kItemModeOnGround) return;
    Room* room = D2COMMON_GetUnitRoom(item);
    if (room == nullptr) return;
    ForLivingPlayersAround(room, [&](Unit* player) {
        if (player->unitId == chosen) return;
        PlayerData* playerData = PlayerDataOf(player);
        if (playerData == nullptr || playerData->client == nullptr) return;
        MarkItemAllocatedToOther(playerData->client, item, kReleaseMarkValue, 0, 0);
    });
}

}   // namespace
}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL ConvertDropToStackCode(uint32_t itemLevel, uint32_t code, mrvn::Unit* unit,
                                                        mrvn::GameInstance* game, uint32_t quality, uint32_t last) {
    using namespace mrvn;
    // A drop that failed hands back the item it had begun, else the host's drop.
    DropProgress progress;
    Unit* made = nullptr;
    // A true result from GuardedStep means the step finished, and its item, possibly null, is the
    // answer.
    if (edge::GuardedStep("ConvertDropToStackCode: the rune town's drop", [&] {
            made = ConvertDrop(progress, static_cast<int32_t>(itemLevel), code, unit, game,
                               static_cast<int32_t>(quality), static_cast<int32_t>(last));
        }))
        return HostWord(made);
    if (progress.started) return HostWord(progress.item);
    // Reached only when the step failed before asking the host, so the host drop is made exactly
    // once here.
    return HostWord(MrvnOut_D2GAME_DropItemByCode(itemLevel, code, unit, game, quality, last));
}

extern "C" uint32_t MRVN_STDCALL CreateDropItemHook(uint32_t itemLevel, uint32_t code, mrvn::Unit* unit,
                                                    mrvn::GameInstance* game, uint32_t quality, uint32_t last) {
    using namespace mrvn;
    // A drop that failed hands back the item it had begun, else the host's drop.
    DropProgress progress;
    Unit* item = nullptr;
    if (edge::GuardedStep("CreateDropItemHook: the socket filler's drop", [&] {
            item = DropWithProgress(progress, static_cast<int32_t>(itemLevel), code, unit, game,
                                    static_cast<int32_t>(quality), static_cast<int32_t>(last));
            if (item != nullptr) GiveSocketFillerProperty(item);
        }))
        return HostWord(item);
    if (progress.started) return HostWord(progress.item);
    return HostWord(MrvnOut_D2GAME_DropItemByCode(itemLevel, code, unit, game, quality, last));
}

extern "C" mrvn::Unit* MRVN_STDCALL CreateDropAtUnit(mrvn::Unit* unit, mrvn::GameInstance* game, int32_t recordIndex,
                                                     int32_t quality, int32_t value, uint32_t flags) {
    using namespace mrvn;
    // A creation that failed hands back the item it had made so far.
    Unit* made = nullptr;
    Unit* created = nullptr;
    // On failure the hook answers with made, which is null or the item that was created before the
    // later step failed.
    if (edge::GuardedStep("CreateDropAtUnit: the treasure-class item's creation",
                          [&] { created = CreateAtUnit(made, unit, game, recordIndex, quality, value, flags); }))
        return created;
    return made;
}

// The timed-event callback ignores the game and the three values and clears the allocation of the
// item alone.
void MRVN_STDCALL mrvn::ReleaseLootAllocation(GameInstance*, Unit* item, int32_t, int32_t, int32_t) {
    ReleaseAllocation(item);
}
