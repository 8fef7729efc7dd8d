#include "morvane/client/ClientTick.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/GameInstance.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/BuffTimers.h"
#include "morvane/client/ChatLog.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/SettingsPush.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

std::atomic<int32_t> gInGame{0};
std::atomic<bool> gGoldPickUpDue{false};

namespace {

// While this UI state is open (the help screen) the host's own HP/MP text
// flags are left as the screen set them.
constexpr int32_t kUiStateKeepingTextFlags = 33;
constexpr int32_t kPickUpReach = 3;
constexpr uint32_t kGoldCode = ItemCode("gld ");
// The host changes a room's chain while the tick walks it; a cycle seen
// through such a change must not hold the tick thread.
constexpr int kMostRoomUnitsWalked = 4096;

bool CanPickUp(Unit* player) {
    if (player == nullptr || player->type != kUnitPlayer) return false;
    if (player->mode == kPlayerModeDying || player->mode == kPlayerModeDead) return false;
    return D2COMMON_GetUnitState(player, kStateUninterruptible) == 0;
}

bool IsGoldInReach(Unit* unit, Unit* player) {
    if (unit->type != kUnitItem) return false;
    if (unit->ownerType == kUnitPlayer && unit->ownerId != 0) return false;   // dropped by a player
    if (ItemCodeOf(unit) != kGoldCode) return false;
    return D2COMMON_GetUnitDistance(unit, player) <= kPickUpReach;
}

bool HasRoomForGold(Unit* player) {
    // Unsigned, as the host keeps gold.
    const auto gold = static_cast<uint32_t>(D2COMMON_GetUnitStat(player, kStatGold, 0));
    return gold < D2COMMON_Ord10049(player);
}

void SendPickUpRequest(Unit* item) {
    PickUpRequest request{};
    request.id = kPickUpRequestId;
    request.unitType = kUnitItem;
    request.unitId = static_cast<uint32_t>(item->unitId);
    request.zero = 0;
    MrvnOut_D2CLIENT_SendPacket(&request, sizeof request);
}

void CopyTextFlagSettings() {
    if (MrvnOut_D2CLIENT_GetUiState(kUiStateKeepingTextFlags) != 0) return;
    MRVN_HOST_VARIABLE(D2CLIENT_ShowHpText) = static_cast<int32_t>(gSettings.ui.show_hp_text.value);
    MRVN_HOST_VARIABLE(D2CLIENT_ShowMpText) = static_cast<int32_t>(gSettings.ui.show_mp_text.value);
}

}   // namespace

void AutoPickUpGold(Unit* player) {
    if (!CanPickUp(player)) return;
    Room* room = D2COMMON_GetUnitRoom(player);
    if (room == nullptr || D2COMMON_IsRoomInTown(room) != 0) return;
    int walked = 0;
    for (Unit* unit = room->firstUnit; unit != nullptr && walked < kMostRoomUnitsWalked;
         unit = unit->roomNext, ++walked) {
        if (!IsGoldInReach(unit, player) || !HasRoomForGold(player)) continue;
        SendPickUpRequest(unit);
        return;   // the server's answer removes the pile; the next tick finds the next one
    }
}

void RunDueGoldPickUp() {
    if (!gGoldPickUpDue.exchange(false)) return;
    AutoPickUpGold(MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit));
}

void OnGameTransition(int32_t entering) {
    if (entering != 0)
        // Reads the chat log's file: a failed replay must not keep the entry
        // from being marked (and the settings from being pushed).
        edge::GuardedStep("ClientTick: the chat log replay", [] { ReplayChatLog(); });
    else
        DropPanelImages();
}

// No edge of its own: the tick thread's loop (top/Startup.cpp) catches.
void ClientTick(uint32_t) {
    Unit* player = MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit);
    if (player == nullptr) {
        if (gInGame.load(std::memory_order_relaxed) != 0) {
            OnGameTransition(0);
            gInGame.store(0, std::memory_order_release);
        }
        gGoldPickUpDue.store(false);
        ClearBuffTimers();
        return;
    }
    if (gInGame.load(std::memory_order_relaxed) == 0) {
        OnGameTransition(1);
        PushSettingsToServer();
        gInGame.store(1, std::memory_order_release);
    }
    gGoldPickUpDue.store(true);   // walked by the game's next frame, on its own thread
    CountDownBuffTimers();
    CopyTextFlagSettings();
}

}   // namespace mrvn
