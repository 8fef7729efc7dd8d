// The client's handlers of the server's messages. They run on the host's
// network-receive path: no allocation, and every index or count taken from a
// message is checked before anything is written (a bad one drops the message
// with a log line).
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/ClientUnits.h"
#include "morvane/client/StatListText.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageDrop.h"
#include "morvane/skills/MessageHandlers.h"

namespace mrvn {

namespace {

// Passed as the first value of the host's sound call each time a stash page message is applied.
constexpr int32_t kStashPageSound = 6;
constexpr int32_t kItemGridLayout = 10;
constexpr int32_t kItemGridKind = 7;

// Reads the message bytes in place as the given layout. The caller must hand over at least
// sizeof(Message) bytes.
template <class Message>
const Message& As(const uint8_t* bytes) {
    return *reinterpret_cast<const Message*>(bytes);
}

Unit* LocalPlayer() { return D2CLIENT_GetPlayerUnit(); }

// The item in the player's inventory with the id, with item data and a
// position record; null when none.
Unit* FindInventoryItem(Unit* player, uint32_t itemId) {
    // Walks the host's inventory chain with first and next. Units of other types, and items
    // lacking item data or a position record, are passed over, so the caller may write item->path
    // without checking it again.
    for (Unit* item = D2COMMON_GetFirstInventoryItem(player->inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        if (item->type == kUnitItem && static_cast<uint32_t>(item->unitId) == itemId && item->typeData != nullptr &&
            item->path != nullptr)
            return item;
    }
    return nullptr;
}

}   // namespace

void MRVN_FASTCALL HandleServerMsg22(const uint8_t* message) { D2CLIENT_OffAC800(message); }

void MRVN_FASTCALL HandleServerMsg9C(const uint8_t* message) { D2CLIENT_OffAE080(message); }

void MRVN_FASTCALL HandleStashPageMsg(const uint8_t* message) {
    const auto& msg = As<StashPageMsg>(message);
    const uint32_t page = msg.page;
    // Pages count from 1. Page 0, and any page above kStashPages, is logged and dropped before the
    // player is touched.
    if (page < 1 || page > static_cast<uint32_t>(kStashPages)) {
        LogDroppedMessage(kStashPageMsgId, "page", page);
        return;
    }
    // The player is read from the host's player-unit cell, not through LocalPlayer. A player
    // without player data leaves the message unapplied and unlogged.
    Unit* player = *CellTarget<Unit*>(D2CLIENT_PlayerUnit);
    if (PlayerDataOf(player) == nullptr) return;
    SetStashPage(player, static_cast<int32_t>(page), 1);
    MrvnOut_D2CLIENT_PlaySound(kStashPageSound, 0, 0, 0, 0);
}

void MRVN_FASTCALL HandlePlayerValueMsg(const uint8_t* message) {
    const auto& msg = As<PlayerValueMsg>(message);
    // A subtype at or past the count is logged and dropped; in range, the switch below picks the
    // field written.
    if (msg.subtype >= kPlayerValueSubtypeCount) {
        LogDroppedMessage(kPlayerValueMsgId, "subtype", msg.subtype);
        return;
    }
    Unit* player = LocalPlayer();
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr) return;
    // Converted for the signed fields only; earnedAuras keeps the raw word. For example,
    // 0xFFFFFFFF is stored as -1 in corruptedZoneIndex but stays 0xFFFFFFFF in earnedAuras.
    const auto value = static_cast<int32_t>(msg.value);
    switch (msg.subtype) {
        case 0:
            // Subtype 0 ignores the value: it resets the host's stash page and also sets this
            // module's gCurrentStashPage back to 0.
            ResetStashPage(player);
            gCurrentStashPage = 0;
            break;
        case 1: data->corruptedZoneIndex = value; break;
        case 2: data->earnedAuras = msg.value; break;
        case 3: data->zoneNoticeValue = value; break;
    }
}

void MRVN_FASTCALL HandleItemGridPlaceMsg(const uint8_t* message) {
    const auto& msg = As<ItemGridPlaceMsg>(message);
    Unit* player = LocalPlayer();
    if (PlayerDataOf(player) == nullptr || player->inventory == nullptr) return;

    GridLayout layout{};
    // Fills the layout for layout kind 10 before the grid is asked for. Its columns and rows bound
    // every cell index written below.
    D2COMMON_Ord10760(kItemGridLayout, 1, &layout);
    auto* grid =
        reinterpret_cast<InventoryGrid*>(MrvnOut_D2COMMON_GetInventoryGrid(kItemGridKind, player->inventory, &layout));
    if (grid == nullptr || grid->cells == nullptr) return;
    const int32_t gridWidth = layout.columns;
    const int32_t gridHeight = layout.rows;

    Unit* item = FindInventoryItem(player, msg.itemId);
    // An item without an item record counts as 1x1.
    int32_t width = 1;
    int32_t height = 1;
    if (item != nullptr) {
        if (const ItemRecord* record = D2COMMON_GetItemRecord(item->classId)) {
            width = record->inventoryWidth;
            height = record->inventoryHeight;
        }
        // Checked before the grid is cleared, so a dropped message writes nothing.
        if (msg.x + width > gridWidth) {
            LogDroppedMessage(kItemGridPlaceMsgId, "x", msg.x);
            return;
        }
        if (msg.y + height > gridHeight) {
            LogDroppedMessage(kItemGridPlaceMsgId, "y", msg.y);
            return;
        }
    }
    // The clear runs even when the id matched no item. Such a message empties the grid and then
    // stops.
    if (msg.clear != 0)
        for (int32_t cell = 0; cell < gridWidth * gridHeight; ++cell) grid->cells[cell] = nullptr;
    if (item == nullptr) return;

    // The item's static position takes the message's cell. Each cell it covers then points to it,
    // in row-major order: for a 10-wide grid, a 2x2 item at (3, 2) fills cells 23, 24, 33 and 34.
    item->path->staticX = msg.x;
    item->path->staticY = msg.y;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            grid->cells[(msg.y + row) * gridWidth + msg.x + column] = item;
}

void MRVN_FASTCALL HandleUnitStatsMsg(const uint8_t* message) {
    const auto& msg = As<UnitStatsMsg>(message);
    // entryCount is bounded by kUnitStatsEntries before the entries and the whole message go to
    // the formatter.
    if (msg.entryCount > kUnitStatsEntries) {
        LogDroppedMessage(kUnitStatsMsgId, "entry count", msg.entryCount);
        return;
    }
    FormatAreaStatsText(msg.entries, msg.areaId, &msg, msg.typeByte);
}

void MRVN_FASTCALL HandleAverageValueMsg(const uint8_t* message) {
    const auto& msg = As<AverageValueMsg>(message);
    PlayerData* data = PlayerDataOf(LocalPlayer());
    if (data == nullptr) return;
    // With the setting off, the meter holds -1 whatever the server sent.
    data->meterValue = gSettings.mod.dps.value != 0 ? msg.value : -1;
}

void MRVN_FASTCALL HandleBuffTimerMsg(const uint8_t* message) {
    const auto& msg = As<BuffTimerMsg>(message);
    if (PlayerDataOf(LocalPlayer()) == nullptr) return;
    // The timer is stored only while the player has player data; every field of the message is
    // passed through unchanged.
    SetBuffTimer(msg.stateId, msg.skillId, msg.skillLevel, msg.duration, msg.valueA, msg.valueB, msg.timerType);
}

void MRVN_FASTCALL HandlePlayerSlotValueMsg(const uint8_t* message) {
    const auto& msg = As<PlayerSlotValueMsg>(message);
    // kMainSkillSlot is accepted even though it lies past the flag array, and it is written to its
    // own field. Any other slot must index skillSlotFlags.
    if (msg.slot != kMainSkillSlot && msg.slot >= kSkillSlotFlags) {
        LogDroppedMessage(kPlayerSlotValueMsgId, "slot", msg.slot);
        return;
    }
    PlayerData* data = PlayerDataOf(LocalPlayer());
    if (data == nullptr) return;
    if (msg.slot == kMainSkillSlot)
        data->mainSlotFlag = msg.value;
    else
        data->skillSlotFlags[msg.slot] = msg.value;
}

void MRVN_FASTCALL HandleWeaponSwapMsg(const uint8_t* message) {
    // Toggles the local weapon set: 0 becomes 1, and any other value becomes 0. The host's routine
    // gets the message even without player data.
    if (PlayerData* data = PlayerDataOf(LocalPlayer())) data->weaponSet = data->weaponSet == 0 ? 1 : 0;
    D2CLIENT_OffABF50(message);
}

void MRVN_FASTCALL HandleUnitEffectMsg(const uint8_t* message) {
    const auto& msg = As<UnitEffectMsg>(message);
    // The type is bounded by the client unit table before the lookup. A unit that is not found
    // drops the message silently.
    if (msg.unitType >= kClientUnitTableTypes) {
        LogDroppedMessage(kUnitEffectMsgId, "unit type", msg.unitType);
        return;
    }
    Unit* unit = FindClientUnit(msg.unitType, msg.unitId);
    if (unit == nullptr) return;
    // The listed skill ids pick a host closing routine. Every other id goes straight to the state
    // write, which sets kStateMoving to 0 on every unit found.
    switch (msg.skillId) {
        case 107:
        case 415: MrvnOut_D2CLIENT_Off2B4C0(unit, msg.skillId); break;
        case 132:
        case 143:
        case 412:
        case 440: MrvnOut_D2CLIENT_OffC7290(unit); break;
        case 151:
        case 425: MrvnOut_D2CLIENT_OffC6450(unit, msg.skillId); break;
        default: break;
    }
    D2COMMON_SetUnitState(unit, kStateMoving, 0);
}

void MRVN_FASTCALL HandleBuffValueMsg(const uint8_t* message) {
    const auto& msg = As<BuffValueMsg>(message);
    Unit* player = LocalPlayer();
    // The local timer is removed only when the message names the local player by both type and id.
    // The host's routine runs for every message.
    if (PlayerDataOf(player) != nullptr && msg.unitType == player->type &&
        msg.unitId == static_cast<uint32_t>(player->unitId))
        RemoveBuffTimer(msg.stateId);
    D2CLIENT_OffADD30(message);
}

}   // namespace mrvn
