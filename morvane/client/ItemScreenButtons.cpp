#include "morvane/client/ItemScreenButtons.h"
#include "morvane/binding/HookEdge.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/ClientRecords.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/BeltPanel.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/PanelImages.h"
#include "morvane/client/TradingNpc.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/Settings.h"
#include "morvane/core/WideText.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr int32_t kUiInventory = 1, kUiTrade = 12, kUiState14 = 14, kUiStash = 25, kUiCube = 26;
constexpr int32_t kItemScreens[] = {kUiInventory, kUiStash, kUiCube, kUiTrade, kUiState14};

// Positions: x from the panel's left offset, y from the screen's bottom.
constexpr int32_t kLockX = 590, kLockY = -21, kLockTextX = 591, kLockTextY = -57;
constexpr int32_t kLockFrame = 24;   // + pressed + 2 while the lock is on
constexpr int32_t kBuySellX = 220, kBuySellY = -64, kTooltipX = 221, kTooltipY = -100;
constexpr int32_t kBuySellFrame = 22;   // + pressed
constexpr int32_t kTabsX = 14, kTabWidth = 29, kTabsY = -494;
constexpr int32_t kStashTabs = 10;
constexpr int32_t kLastTabOfFirstStep = 7;   // tabs after it sit one pixel further right
constexpr int32_t kStoreRefreshCommand = 89;
// The hover texts' colour and last value, as the host's other hover hints
// are drawn (not confirmed against the host).
constexpr int32_t kHoverColour = 0, kHoverLast = 1;

bool UiOpen(int32_t state) { return MrvnOut_D2CLIENT_GetUiState(state) != 0; }

bool AnyItemScreenOpen() {
    for (int32_t state : kItemScreens)
        if (UiOpen(state)) return true;
    return false;
}

bool GameInfoTextEmpty() {
    const GameInfo* info = MRVN_HOST_VARIABLE(D2LAUNCH_GameInfo);
    return info == nullptr || info->text == 0;
}

void DrawHoverText(const char16_t* text, int32_t x, int32_t y) {
    if (text != nullptr) D2WIN_Ord10085(text, x, y, kHoverColour, kHoverLast);
}

int32_t TabX(int32_t panelX, int32_t tab) {
    return panelX + kTabsX + kTabWidth * tab + (tab > kLastTabOfFirstStep ? 1 : 0);
}

void DrawStashTabs(int32_t panelX, int32_t bottom) {
    const int32_t current = gCurrentStashPage;
    for (int32_t tab = 0; tab < kStashTabs; ++tab)
        if (tab != current) DrawPanelFrame(PanelImage::StashTabs, 2 * tab, TabX(panelX, tab), bottom + kTabsY);
    // The current tab last, over its neighbours; a page outside 0..9 has none.
    if (current >= 0 && current < kStashTabs)
        DrawPanelFrame(PanelImage::StashTabs, 2 * current + 1, TabX(panelX, current), bottom + kTabsY);
}

// "NPCRefresh" with " (key)" for each bound key of the store-refresh
// command, primary first; built in its own buffer and cut to fit.
void DrawBuySellTooltip(int32_t x, int32_t y) {
    WideText<kBuySellTooltipChars> text;
    text.Append(GetLocalizedStringByKey("NPCRefresh"));
    for (int32_t slot : {kPrimarySlot, kSecondarySlot}) {
        if (IsCommandKeyBound(kStoreRefreshCommand, slot) == 0) continue;
        text.Append(u" (").Append(GetShortKeyName(kStoreRefreshCommand, slot)).Append(u")");
    }
    DrawHoverText(text.text(), x, y);
}

}   // namespace

void DrawItemScreenButtons() {
    if (PlayerDataOf(MRVN_HOST_VARIABLE(D2CLIENT_PlayerUnit)) == nullptr || !AnyItemScreenOpen()) return;
    const int32_t panelX = MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetX);
    const int32_t bottom = MRVN_HOST_VARIABLE(D2CLIENT_PanelOffsetY) + MRVN_HOST_VARIABLE(D2CLIENT_ScreenHeight);

    const int32_t lockOn = gSettings.mod.equipment_lock.value != 0 ? 1 : 0;
    DrawPanelFrame(PanelImage::BuySellButton, kLockFrame + gEquipLockButtonPressed + 2 * lockOn, panelX + kLockX,
                   bottom + kLockY);
    if (gEquipLockButtonHover)
        DrawHoverText(GetLocalizedStringByKey("InventoryLock"), panelX + kLockTextX, bottom + kLockTextY);

    if (UiOpen(kUiStash)) {
        if (!GameInfoTextEmpty()) DrawStashTabs(panelX, bottom);
        return;
    }
    if (!UiOpen(kUiTrade) || MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) == 0) return;
    uint32_t npcId = 0;
    if (IsMapGambler(FindTradingNpc(&npcId))) return;
    DrawPanelFrame(PanelImage::BuySellButton, kBuySellFrame + gBuySellButtonPressed, panelX + kBuySellX,
                   bottom + kBuySellY);
    if (gBuySellButtonHover) DrawBuySellTooltip(panelX + kTooltipX, bottom + kTooltipY);
}

}   // namespace mrvn

void MRVN_STDCALL mrvn::DrawItemScreenButtons(uint32_t value) {
    // The host's drawing runs whatever the buttons' does.
    mrvn::edge::GuardedStep("DrawItemScreenButtons: the buttons", [] { mrvn::DrawItemScreenButtons(); });
    const bool beltOwnsExtraRows = MRVN_HOST_VARIABLE(D2CLIENT_Off11C46C) != 0 && mrvn::gBeltRowMode >= 2;
    if (!beltOwnsExtraRows) D2CLIENT_Off8CFB0(value);
}
