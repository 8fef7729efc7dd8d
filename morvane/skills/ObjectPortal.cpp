// The portal's operation: level exits, the map levels' rules, the start kit
// of level 166, the move to the paired portal and the map events' steps on
// arrival.
#include <spdlog/spdlog.h>

#include <array>
#include <memory>
#include <new>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/TextConversion.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/events/MapEvents.h"
#include "morvane/functions/ClassPredicates.h"
#include "morvane/functions/ItemDrops.h"
#include "morvane/functions/LevelRooms.h"
#include "morvane/functions/Portals.h"
#include "morvane/functions/UnitFunctions.h"
#include "morvane/rules/UnitRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/MapTypes.h"
#include "morvane/skills/ObjectFunctionsParts.h"

namespace mrvn {

namespace {

constexpr int32_t kLevelExitA = 618;
constexpr int32_t kLevelExitB = 619;
constexpr int32_t kTileUnitType = 5;
constexpr int32_t kRemovedOnUseClass = 595;
constexpr int32_t kHellDifficulty = 2;
constexpr int32_t kMapLevelMinimumOnHell = 80;
constexpr int32_t kEventLevelClosedLater = 173;
constexpr int32_t kEventClosedAfterStage = 2;
// The host's arrival routine: its third and fourth values, and how far from
// the arrival point the player stands (level exits 2, portals 3).
constexpr uint32_t kArrivalKind = 2;
constexpr int32_t kExitArrivalOffset = 2;
constexpr int32_t kPortalArrivalOffset = 3;
constexpr int16_t kPortalUsedUpdate = 8;

constexpr int32_t kStartKitLevel = 166;
constexpr int32_t kStartKitExperience = 4'663'553;
constexpr int32_t kFreshCharacterAtMost = 1;
constexpr uint8_t kKitNoticeColour = 1;
constexpr int32_t kKitItemLevel = 130;
constexpr uint32_t kKitCreationFlags = 1;
constexpr int32_t kKitCreationKind = 0;
constexpr uint32_t kItemFlagsOfKit[] = {0x1, 0x80000};
constexpr uint32_t kKitItemFlag10892 = 0x80;

struct KitItem {
    uint32_t code;
    int32_t quality;
    int32_t quantity;     // 0: the host's own
    bool boundToPlayer;   // handed to the host's routine D2GAME_OffD4670 with the player
};
constexpr std::array<KitItem, 5> kStartKit = {{
    {ItemCode("box "), 2, 0, false},
    {ItemCode("aqv "), 2, 80, false},
    {ItemCode("cqv "), 2, 80, false},
    {ItemCode("rid "), 7, 0, true},
    {ItemCode("rkey"), 7, 0, true},
}};

// Levels where the arrival room loses its waypoints besides the map levels.
constexpr int32_t kWaypointFreeLevels[] = {136, 137, 161, 162, 163, 185};
// The three-stage area's levels clear the transient states on arrival.
constexpr int32_t kStageLevelFirst = 161;
constexpr int32_t kStageLevelLast = 163;
constexpr int32_t kStatesRemovedOnArrival[] = {kStateAddedFireDamage, kStateAddedColdDamage, 31, 26, 32, 51,
                                               kStateShapeB,          kStateShapeA,          159};
// Map type 43: arriving in 162 and 163 moves the stage byte up to 2 and 4.
constexpr int32_t kStageLevelMiddle = 162;
constexpr uint8_t kStageOnMiddle = 2;
constexpr uint8_t kStageOnLast = 4;

// The map event of type 13: the notice, and the monster its timed event brings.
constexpr int32_t kEventAwake = 1;
constexpr int32_t kEventStarted = 2;
constexpr const char* kEventNoticeKey = "MapEventNotifyButcher2";
constexpr uint32_t kEventTimerFrames = 25;
constexpr int32_t kEventTimerValue = 30;

void TellPlayer(Unit* player, const char* key) {
    try {
        const std::unique_ptr<char[]> text(WideToCp1252(GetLocalizedStringByKey(key)));
        SendChatMessageToPlayer(text.get(), player, kKitNoticeColour);
    } catch (const std::bad_alloc&) {
        // Without memory for the text the refusal still stands; only its notice is lost.
    }
}

int32_t OperateLevelExit(GameInstance* game, Unit* object, Unit* player) {
    Room* room = D2COMMON_GetUnitRoom(object);
    if (room == nullptr) return RefuseOperation(player);
    Unit* tile = room->firstUnit;
    while (tile != nullptr && tile->type != kTileUnitType) tile = tile->roomNext;
    if (tile == nullptr) return RefuseOperation(player);
    int32_t index = 0;
    const int32_t target = MatchLevelRecordField(tile, D2COMMON_GetLevelIdFromRoom(room), &index);
    int32_t x = 0, y = 0;
    if (GetLevelPresetPosition(game, target, 0, &x, &y) == 0) return RefuseOperation(player);
    MrvnOut_D2GAME_Off9E170(player, static_cast<uint32_t>(target), game, 0);
    D2GAME_Off78550(game, player, 0, kArrivalKind, static_cast<uint32_t>(x + kExitArrivalOffset),
                    static_cast<uint32_t>(y + kExitArrivalOffset), 0);
    return 1;
}

// Whether the map-level rules let the player through to `target`.
bool MayEnterMapLevel(GameInstance* game, Unit* player, int32_t target) {
    if (!IsMapLevel(target) || IsLevelWithTownArea(target)) return true;
    if (game->difficulty < kHellDifficulty) return false;
    if (game->difficulty == kHellDifficulty && !IsSpecialPortalLevel(target) &&
        D2COMMON_GetUnitStat(player, kStatLevel, 0) < kMapLevelMinimumOnHell)
        return false;
    if (GetLevelRecord(target) != nullptr && PlayerDataOf(player) != nullptr && !HasMapQuestFlag(player)) return false;
    return true;
}

// The start kit's conditions: a fresh character (level and experience at
// most 1) that carries nothing but a box, a book and a key.
bool MayReceiveStartKit(Unit* player) {
    if (D2COMMON_GetUnitStat(player, kStatLevel, 0) > kFreshCharacterAtMost ||
        D2COMMON_GetUnitStat(player, kStatExperience, 0) > kFreshCharacterAtMost) {
        TellPlayer(player, "BRLevelCheck");
        return false;
    }
    if (FindInventoryItemByCode(player)) {
        TellPlayer(player, "BRGearCheck");
        return false;
    }
    return true;
}

// Puts a new kit item into the inventory; false (and the item is taken out
// of the game) when the host finds no place for it.
bool PlaceKitItem(GameInstance* game, Unit* player, Unit* item, const KitItem& kit) {
    Inventory* inventory = player->inventory;
    D2COMMON_SetItemInvPage(item, 0);
    if (inventory == nullptr || D2COMMON_PlaceItemInInventory(inventory, item, 0, 0, 0, 0, 0) == 0) {
        RemoveUnitFromGame(game, item);
        return false;
    }
    for (uint32_t flag : kItemFlagsOfKit) D2COMMON_SetItemFlag(item, flag, 1);
    D2COMMON_Ord10892(item, kKitItemFlag10892, 1);
    D2COMMON_RefreshUnit(item);
    D2COMMON_Ord10405(inventory, item, 1);
    D2COMMON_Ord10050(inventory, item);
    if (kit.boundToPlayer) MrvnOut_D2GAME_OffD4670(item, player, 0, 0);
    return true;
}

void GiveStartKit(GameInstance* game, Unit* player) {
    DismissPlayerPets(game, player, true);
    D2COMMON_SetUnitStat(player, kStatExperience, kStartKitExperience, 0);
    MrvnOut_D2GAME_OffEB090(player, game);
    for (const KitItem& kit : kStartKit) {
        Unit* item = SpawnItemByCode(game, player, kit.code, kit.quality, kKitItemLevel, nullptr, nullptr,
                                     kKitCreationFlags, kKitCreationKind);
        if (item == nullptr) {
            spdlog::warn("Start kit: item {:#010x} could not be created", kit.code);
            continue;
        }
        if (kit.quantity != 0) D2COMMON_SetUnitStat(item, kStatQuantity, kit.quantity, 0);
        if (!PlaceKitItem(game, player, item, kit))
            spdlog::warn("Start kit: item {:#010x} found no place and was removed", kit.code);
    }
}

bool IsWaypointFreeLevel(int32_t level) {
    if (IsMapLevel(level)) return true;
    for (int32_t free : kWaypointFreeLevels)
        if (level == free) return true;
    return false;
}

bool IsStageLevel(int32_t level) { return level >= kStageLevelFirst && level <= kStageLevelLast; }

}   // namespace

int32_t OperatePortal(ObjectOperateRecord* operate) {
    GameInstance* game = operate->game;
    Unit* object = operate->object;
    Unit* player = operate->player;
    if (game == nullptr || object == nullptr || player == nullptr) return RefuseOperation(player);
    if (object->classId == kLevelExitA || object->classId == kLevelExitB) return OperateLevelExit(game, object, player);

    const ObjectData* data = ObjectDataOf(object);
    const int32_t target = data == nullptr ? 0 : data->targetLevel;
    if (target == 0) return RefuseOperation(player);
    if (!MayEnterMapLevel(game, player, target)) return RefuseOperation(player);
    if (game->mapType == kMapTypePortalEvent && game->mapEventState > kEventClosedAfterStage &&
        target == kEventLevelClosedLater)
        return RefuseOperation(player);
    const bool kit = target == kStartKitLevel;
    if (kit && !MayReceiveStartKit(player)) return RefuseOperation(player);

    // The move's own refusals come before the kit, so that a refused move
    // never leaves a character with the kit and no way into the start area.
    Unit* paired = FindGameUnit(game, object->ownerId, object->ownerType);
    if (paired == nullptr) return RefuseOperation(player);
    if (GetOrCreateAct(game, GetLevelAct(target)) == nullptr) return RefuseOperation(player);
    if (kit) GiveStartKit(game, player);

    MrvnOut_D2GAME_Off9E170(player, static_cast<uint32_t>(target), game, 0);
    int32_t x = 0, y = 0;
    GetUnitPosition(paired, &x, &y);
    Room* room = D2COMMON_GetUnitRoom(paired);
    if (room == nullptr) room = FindRoomAt(game, x, y, target);
    if (room == nullptr) return RefuseOperation(player);
    MrvnOut_D2GAME_TeleportUnit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), room, game, player, 0, 0);
    if (object->classId == kRemovedOnUseClass) RemoveUnitFromGame(game, object);
    D2GAME_Off78550(game, player, 0, kArrivalKind, static_cast<uint32_t>(x + kPortalArrivalOffset),
                    static_cast<uint32_t>(y + kPortalArrivalOffset), 0);

    if (IsWaypointFreeLevel(target)) RemoveNamedWaypointsInRoom(game, room);
    if (game->mapType == kMapTypePortalEvent && game->mapEventState == kEventAwake) {
        game->mapEventState = kEventStarted;
        AnnounceMapEvent(game, kEventNoticeKey);
        D2GAME_AddTimedEvent(game, paired, kTimedEventCallback, game->frame + kEventTimerFrames,
                             &MrvnEdge_SpawnDelayedEventMonster, kEventTimerValue, 0);
    }
    if (kit || IsStageLevel(target))
        for (int32_t state : kStatesRemovedOnArrival) RemoveUnitState(player, state);
    if (game->mapType == kMapTypeThreeStageArea) {
        uint8_t& stage = game->specialAreaStage;
        if (target == kStageLevelMiddle && stage < kStageOnMiddle) stage = kStageOnMiddle;
        if (target == kStageLevelLast && stage < kStageOnLast) stage = kStageOnLast;
    }
    MarkUnitForUpdate(player, kPortalUsedUpdate, nullptr);
    return 1;
}

}   // namespace mrvn
