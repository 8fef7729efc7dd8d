// The chests, the waypoint, the notice and the refusing object, and the
// arena chests' drop.
#include "morvane/skills/ObjectFunctions.h"

#include <iterator>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/ItemQualities.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/ItemUseEntries.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/ObjectFunctionsParts.h"

namespace mrvn {

namespace {

// Only this class gets the two-treasure drop. Every other object goes to the host's entry 4.
constexpr int32_t kTreasureChestClass = 623;
// Marked on the player, with the player also as the third argument, when the chest opens.
constexpr int16_t kChestOpenedUpdate = 11;
// Flag bit cleared on the chest once both drops are done.
constexpr uint32_t kChestFlagToClear = 0x2;
constexpr int32_t kChestTreasureA = 1035;
constexpr int32_t kChestTreasureB = 1036;
constexpr int32_t kChestTreasureQualityNone = 0;
// The host's last value of its treasure drop: read as how many items its
// out list holds (not confirmed against the host).
constexpr int32_t kChestDropItems = 3;

// Treasure class dropped at unique quality by the difficulty chest on difficulties 0, 1 and 2.
constexpr int32_t kDifficultyChestTreasure = 1172;
constexpr int32_t kDifficultyChestValue = 1;
// Capacity of the out arrays of the difficulty chest and the arena drop. Every arena drop call
// writes into the same array with this capacity.
constexpr int32_t kWideDropItems = 6;

// Waypoint targets at or above this level id need the character-level check and the quest flag.
constexpr int32_t kAddedLevelsFrom = 138;
// Indexed by game->difficulty. A difficulty of 3 or more skips the level check but still needs the
// quest flag.
constexpr int32_t kAddedLevelMinimum[] = {35, 55, 80};   // normal, nightmare, hell

// Indexed by difficulty; any other difficulty sends string index 0.
constexpr const char* kPvpNoticeKeys[] = {"NormalPVPModifiers", "NightmarePVPModifiers", "HellPVPModifiers"};

constexpr int32_t kArenaMapType = 61;
constexpr int32_t kArenaLevel = 166;
// Chests of this class make one drop from the single base instead of 3 to 5 drops.
constexpr int32_t kArenaSingleDropClass = 397;
// The treasure class used is this base's offset plus game->difficulty; difficulty 2 uses the
// offset of 942 plus 2.
constexpr int32_t kArenaTreasureBase = 942;
constexpr int32_t kArenaSingleTreasureBase = 939;
constexpr int32_t kArenaDropValue = 1;

// Looks up the record and passes it with the out array to the host's drop. The local count is
// discarded, so callers see results only through items.
int32_t TreasureDrop(GameInstance* game, Unit* object, Unit* player, int32_t treasureClass, int32_t quality,
                     int32_t value, Unit** items, int32_t capacity) {
    DataTables* tables = GameDataTables();
    TreasureClassRecord* record = TreasureClassRecordAt(tables, treasureClass);
    if (record == nullptr) return 0;   // outside the table: that drop is skipped
    int32_t count = 0;
    return D2GAME_DropTreasureClass(tables, game, object, player, record, quality, value, 0, items, &count, capacity);
}

int32_t OperateTreasureChest(ObjectOperateRecord* operate, int32_t unread) {
    GameInstance* game = operate->game;
    Unit* object = operate->object;
    Unit* player = operate->player;
    // A missing object, object data, game or player, or any other class, falls back unchanged to
    // the host's entry 4, with the unread value passed on.
    if (object == nullptr || object->classId != kTreasureChestClass || ObjectDataOf(object) == nullptr ||
        game == nullptr || player == nullptr)
        return D2GAME_ObjectOperateEntry4(operate, unread);
    MarkUnitForUpdate(player, kChestOpenedUpdate, player);
    if (PlayerData* data = PlayerDataOf(player); data != nullptr && data->client != nullptr)
        MrvnOut_D2GAME_Off7AC50(data->client, player);
    D2COMMON_SetUnitMode(object, kObjectModeOperated);
    // The value given to both drops comes from CallUnitMethodIfSet for the player.
    const int32_t itemLevel = CallUnitMethodIfSet(game, player);
    // Each of the two treasure classes gets its own zeroed three-slot array, and the items written
    // there are not used afterwards.
    for (int32_t n : {kChestTreasureA, kChestTreasureB}) {
        Unit* items[kChestDropItems] = {};
        TreasureDrop(game, object, player, GetMonsterClassOffsetFromTreasureBase(n), kChestTreasureQualityNone,
                     itemLevel, items, kChestDropItems);
    }
    object->flags &= ~kChestFlagToClear;
    return 1;
}

int32_t OperateWaypoint(ObjectOperateRecord* operate, int32_t unread) {
    GameInstance* game = operate->game;
    Unit* player = operate->player;
    ObjectData* data = ObjectDataOf(operate->object);
    if (game == nullptr || player == nullptr || data == nullptr) return D2GAME_ObjectOperateEntry15(operate, unread);
    const int32_t target = data->targetLevel;
    // When the player leaves a town area, the host's waypoint runs first. The flag is then set,
    // pets are dismissed and transient states are removed, and the host's result is returned as
    // is.
    if (IsUnitInLevelWithTownArea(player)) {
        const int32_t result = D2GAME_ObjectOperateEntry15(operate, unread);
        SetTownAreaItemFlag(player, game, true);
        DismissPlayerPets(game, player, false);
        RemoveTransientStates(player, true);
        return result;
    }
    // When the player goes into a town area from elsewhere, the flag is cleared after the host's
    // move.
    if (IsLevelWithTownArea(target)) {
        const int32_t result = D2GAME_ObjectOperateEntry15(operate, unread);
        SetTownAreaItemFlag(player, game, false);
        return result;
    }
    // On difficulty 1, for example, a character below level 55 is refused even when the quest flag
    // is set.
    if (target >= kAddedLevelsFrom) {
        if (game->difficulty < std::size(kAddedLevelMinimum) &&
            D2COMMON_GetUnitStat(player, kStatLevel, 0) < kAddedLevelMinimum[game->difficulty])
            return RefuseOperation(player);
        if (!HasMapQuestFlag(player)) return RefuseOperation(player);
    }
    return D2GAME_ObjectOperateEntry15(operate, unread);
}

int32_t OperateDifficultyChest(ObjectOperateRecord* operate) {
    GameInstance* game = operate->game;
    // Only a null game returns 0, and it does so without a refusal mark. Difficulties above 2
    // still return 1 with no drop.
    if (game == nullptr) return 0;
    if (game->difficulty <= 2) {
        Unit* items[kWideDropItems] = {};
        TreasureDrop(game, operate->object, operate->player, kDifficultyChestTreasure, kItemQualityUnique,
                     kDifficultyChestValue, items, kWideDropItems);
    }
    return 1;
}

int32_t OperatePvpNotice(ObjectOperateRecord* operate) {
    GameInstance* game = operate->game;
    Unit* object = operate->object;
    Unit* player = operate->player;
    if (game == nullptr || object == nullptr || player == nullptr) return RefuseOperation(player);
    // Only an idle notice animates, but an already operated one still sends the text.
    if (object->mode == kObjectModeIdle) {
        D2COMMON_SetUnitMode(object, kObjectModeOperated);
        const ObjectClassRecord* record = D2COMMON_Ord10688(operate->classRecordIndex);
        // With no class record the delay is 0, so the animation-end event is queued for the
        // current frame.
        const uint32_t delay = record == nullptr ? 0 : record->operateDelay;
        D2GAME_AddTimedEvent(game, object, kTimedEventAnimationEnd, game->frame + delay, nullptr, 0, 0);
    }
    const uint16_t index = game->difficulty < std::size(kPvpNoticeKeys)
                               ? D2LANG_GetStringIndex(kPvpNoticeKeys[game->difficulty])
                               : static_cast<uint16_t>(0);
    MrvnOut_D2GAME_Off34B80(player, object, index);
    return 1;
}

int32_t OperateRefuse(ObjectOperateRecord* operate) {
    Unit* player = operate->player;
    PlayerData* data = PlayerDataOf(player);
    // Unlike RefuseOperation, this marks the player with the player as the third argument and then
    // returns 1.
    if (operate->game == nullptr || operate->object == nullptr || data == nullptr || data->client == nullptr) return 0;
    MarkUnitForUpdate(player, kObjectRefusedUpdate, player);
    return 1;
}

bool IsArenaChest(ObjectOperateRecord* operate) {
    if (operate == nullptr || operate->game == nullptr || operate->object == nullptr) return false;
    if (operate->game->mapType != kArenaMapType) return false;
    Room* room = D2COMMON_GetUnitRoom(operate->object);
    // Arena chests are those standing in level 166 while the game is of map type 61.
    return room != nullptr && D2COMMON_GetLevelIdFromRoom(room) == kArenaLevel;
}

// Every entry: a null record is refused.
template <class Body>
int32_t OperateEntry(ObjectOperateRecord* operate, Body body) {
    if (operate == nullptr) return 0;
    return body(operate);
}

}   // namespace

// The mark is skipped for a null player, but 0 is returned either way.
int32_t RefuseOperation(Unit* player) {
    if (player != nullptr) MarkUnitForUpdate(player, kObjectRefusedUpdate, nullptr);
    return 0;
}

bool HasMapQuestFlag(Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr || data->questRecords[kQuestRecordOfMaps] == nullptr) return false;
    return D2COMMON_GetQuestFlag(data->questRecords[kQuestRecordOfMaps], kMapQuest, 0) != 0;
}

// Bands of a 0..99 draw: 0–9 gives 7, 10–19 gives 5, 20–89 gives 6, and 90–99 gives 4, which is
// 10%, 10%, 70% and 10%. For example, r = 57 gives 6.
int32_t ArenaChestQuality(uint32_t r) {
    if (r < 10) return 7;
    if (r < 20) return 5;
    if (r < 90) return 6;
    return 4;
}

int32_t MRVN_STDCALL DropArenaChestLoot(ObjectOperateRecord* operate, int32_t value) {
    // Non-arena chests go to the host's drop routine with the same two values.
    if (!IsArenaChest(operate)) return D2GAME_Off6B570(operate, value);
    GameInstance* game = operate->game;
    Unit* object = operate->object;
    const bool single = object->classId == kArenaSingleDropClass;
    const int32_t base = GetMonsterClassOffsetFromTreasureBase(single ? kArenaSingleTreasureBase : kArenaTreasureBase);
    // Other arena chests drop r % 3 + 3 times, so 3, 4 or 5 times, and each drop draws its own
    // quality.
    const uint32_t drops = single ? 1 : NextUnitRandom(object) % 3 + 3;
    Unit* result[kWideDropItems] = {};
    for (uint32_t i = 0; i < drops; ++i) {
        const int32_t quality = ArenaChestQuality(NextUnitRandom(object) % 100);
        TreasureDrop(game, object, operate->player, game->difficulty + base, quality, kArenaDropValue, result,
                     kWideDropItems);
    }
    // Returns the host word of result[0], which stays null when no drop wrote to it.
    return static_cast<int32_t>(HostWord(result[0]));
}

int32_t MRVN_FASTCALL OperateTreasureChestObject(ObjectOperateRecord* operate, int32_t unread) {
    // Each entry goes through OperateEntry, which answers 0 for a null record. Only the chest and
    // waypoint bodies receive the unread value, and they pass it to the host fallbacks.
    return OperateEntry(operate, [unread](auto* r) { return OperateTreasureChest(r, unread); });
}

int32_t MRVN_FASTCALL OperateWaypointObject(ObjectOperateRecord* operate, int32_t unread) {
    return OperateEntry(operate, [unread](auto* r) { return OperateWaypoint(r, unread); });
}

int32_t MRVN_FASTCALL OperatePortalObject(ObjectOperateRecord* operate, int32_t) {
    return OperateEntry(operate, [](auto* r) { return OperatePortal(r); });
}

int32_t MRVN_FASTCALL OperateLeverPuzzleObject(ObjectOperateRecord* operate, int32_t) {
    return OperateEntry(operate, [](auto* r) { return OperateLeverPuzzle(r); });
}

int32_t MRVN_FASTCALL OperateEventShrineObject(ObjectOperateRecord* operate, int32_t) {
    return OperateEntry(operate, [](auto* r) { return OperateEventShrine(r); });
}

int32_t MRVN_FASTCALL OperateGateLeverObject(ObjectOperateRecord* operate, int32_t) {
    return OperateEntry(operate, [](auto* r) { return OperateGateLever(r); });
}

int32_t MRVN_FASTCALL OperateDifficultyChestObject(ObjectOperateRecord* operate, int32_t) {
    return OperateEntry(operate, [](auto* r) { return OperateDifficultyChest(r); });
}

int32_t MRVN_FASTCALL OperatePvpNoticeObject(ObjectOperateRecord* operate, int32_t) {
    return OperateEntry(operate, [](auto* r) { return OperatePvpNotice(r); });
}

int32_t MRVN_FASTCALL OperateRefuseObject(ObjectOperateRecord* operate, int32_t) {
    return OperateEntry(operate, [](auto* r) { return OperateRefuse(r); });
}

}   // namespace mrvn
