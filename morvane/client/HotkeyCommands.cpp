/*
 * Implements the hotkey actions: toggles of mod settings saved to the settings file, toggles and
 * levels of BH options, D2GL actions that print a notice when D2GL is not ready, opening the
 * options menu, and three rate-limited requests. The rate limits share one pattern: Due reads the
 * 64-bit tick count, the action runs only once that reaches the stored next time, and the time is
 * then set to now plus the action's interval. gSyncNextTime, gTooltipActionNextTime and
 * gBuySellNextClick hold these times. gCommand90KeysPending is a one-shot flag:
 * HotkeyPushCommand90Keys copies command 90's bound keys into BH only while it is set.
 */
#include "morvane/client/HotkeyCommands.h"

#include <cstdio>
#include <cstring>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/client/PluginBridges.h"
#include "morvane/client/SettingsPush.h"
#include "morvane/client/TradingNpc.h"
#include "morvane/core/SettingsFile.h"
#include "morvane/core/WideText.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/shared/ClientState.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "platform/Platform.h"

namespace mrvn {

// Non-zero while command 90's keys still have to be pushed to BH; HotkeyPushCommand90Keys clears
// it.
int32_t gCommand90KeysPending = 0;
// Tick-count times before which the sync and tooltip hotkeys do nothing; at 0 the first press goes
// through.
uint64_t gSyncNextTime = 0;
uint64_t gTooltipActionNextTime = 0;

namespace {

constexpr int32_t kNoticeColour = 1;
constexpr int32_t kNotifyLevelColour = 4;
constexpr size_t kNoticeChars = 200;
constexpr size_t kNotifyLevelKeyChars = 64;

constexpr int32_t kD2glItemQuantityOption = 6;
constexpr int32_t kBhNotifyLevelOption = 6;
constexpr int32_t kBhFilterLevelOption = 4;
constexpr int32_t kBhPrimaryKeyOption = 13;
constexpr int32_t kBhSecondaryKeyOption = 14;
constexpr int32_t kPushKeysCommand = 90;

constexpr int32_t kMenuOpen = 1;   // D2CLIENT_OffFADA4 while the host's menu is up
constexpr int32_t kMenuSound = 1;

// The host's overhead-text message with ":sync" as its text.
constexpr uint8_t kSyncMessage[] = {0x14, 0x00, 0x00, ':', 's', 'y', 'n', 'c', 0x00, 0x00, 0x00};
// The send passes sizeof kSyncMessage, so the assertion pins the length sent at 11 bytes.
static_assert(sizeof kSyncMessage == 11);

// Now, when `next` has been reached; else nothing.
bool Due(uint64_t next, uint64_t* now) {
    *now = plat::TickCount64();
    // *now is written either way; callers use it only when the answer is true.
    return *now >= next;
}

// The hotkey's own text for the D2GL notice.
void D2glOrNotice(void (*call)(), const char* hotkeyKey) {
    // Only an answer of exactly 1 counts as ready.
    if (IsD2glReady() == 1)
        call();
    else
        ShowD2glNotLoaded(GetLocalizedStringByKey(hotkeyKey));
}

}   // namespace

// Without a "D2GLNotLoaded" string nothing is shown; a null hotkey name is substituted as empty
// text.
void ShowD2glNotLoaded(const char16_t* hotkeyName) {
    const char16_t* format = GetLocalizedStringByKey("D2GLNotLoaded");
    if (format == nullptr) return;
    WideText<kNoticeChars> line;
    line.AppendSubstituted(format, hotkeyName != nullptr ? hotkeyName : u"");
    D2CLIENT_PrintGameMessage(line.text(), kNoticeColour);
}

void ToggleModSetting(BoolSetting ModSettings::*setting) {
    BoolSetting& value = gSettings.mod.*setting;
    // Any non-zero value turns the setting off, so afterwards it holds 0 or 1; the file is saved
    // on every toggle.
    value.value = value.value != 0 ? 0 : 1;
    SaveSettings();
}

// Any non-zero value BH answers counts as on and becomes 0; 0 becomes 1.
void ToggleBhOption(int32_t option) { BhSetConfig(option, BhGetConfig(option) == 0 ? 1 : 0); }

void HotkeyOpenOptionsMenu() {
    const int32_t menu = MRVN_HOST_VARIABLE(D2CLIENT_OffFADA4);
    // Nothing happens while the menu value is 1 or either host check answers non-zero; any other
    // non-zero menu value calls D2CLIENT_Off656B0(1) instead of opening the options page.
    if (menu == kMenuOpen || D2CLIENT_Off45980() != 0 || MRVN_HOST_VARIABLE(D2CLIENT_Off113A68) != 0) return;
    if (menu != 0) {
        D2CLIENT_Off656B0(1);
        return;
    }
    // The options page opens only when D2CLIENT_OffBE350(0, 1) answers 0.
    if (D2CLIENT_OffBE350(0, 1) == 0) OpenOptionsMenuPage(1, 0);
}

void HotkeyToggleD2glInterface() { D2glOrNotice(&CallD2glToggleInterface, "HOTKEY_D2GLScreen"); }

void HotkeyToggleD2glItemQuantity() {
    D2glOrNotice([] { D2glConfigSet(kD2glItemQuantityOption, D2glConfigQuery(kD2glItemQuantityOption) == 0 ? 1 : 0); },
                 "HOTKEY_ItemQuantity");
}

void HotkeyCopyD2glTooltipScreenShot() { D2glOrNotice(&CallD2glCopyTooltipScreenShot, "HOTKEY_TooltipScreenShot"); }

void HotkeyToggleDps() {
    ToggleModSetting(&ModSettings::dps);
    // The setting is saved first, then sent with the player unit read from its cell.
    SendDpsSetting(*CellTarget<Unit*>(D2CLIENT_PlayerUnit));
}

void HotkeySendSync() {
    uint64_t now;
    if (!Due(gSyncNextTime, &now)) return;
    D2NET_SendToServer(sizeof kSyncMessage, 0, kSyncMessage);
    // The next time is set only after a send, so a press within kSyncInterval ticks is ignored.
    gSyncNextTime = now + kSyncInterval;
}

void HotkeyTooltipAction() {
    // Hovering an item blocks the action without starting the interval.
    if (D2CLIENT_GetHoveredItem() != nullptr) return;
    uint64_t now;
    if (!Due(gTooltipActionNextTime, &now)) return;
    D2CLIENT_Off8CB90();
    gTooltipActionNextTime = now + kTooltipActionInterval;
}

void HotkeyStoreRefresh() {
    uint32_t id = 0;
    Unit* npc = FindTradingNpc(&id);
    uint64_t now;
    // Due is evaluated last, so the time is read only when an NPC was found and D2CLIENT_Off1197A8
    // is non-zero; the interval shares gBuySellNextClick.
    if (npc == nullptr || MRVN_HOST_VARIABLE(D2CLIENT_Off1197A8) == 0 || !Due(gBuySellNextClick, &now)) return;
    // The gambler is not refreshed while standing on a map level.
    if (npc->classId == kMonsterClassGambler && IsMapLevel(UnitLevelId(npc))) return;
    MrvnOut_D2CLIENT_Off460A0(npc);
    // The zero-initialised request carries only its id and the NPC's id, and goes out after
    // D2CLIENT_Off460A0 is called with the NPC.
    NpcInteractRequest request{};
    request.id = kNpcInteractRequestId;
    request.npcId = id;
    MrvnOut_D2CLIENT_SendPacket(&request, sizeof request);
    MrvnOut_D2CLIENT_PlaySound(kMenuSound, 0, 0, 0, 0);
    gBuySellNextClick = now + kStoreRefreshInterval;
}

void HotkeyPushCommand90Keys() {
    if (gCommand90KeysPending == 0) return;
    // Cleared before the keys are read, so each setting of the flag pushes at most once.
    gCommand90KeysPending = 0;
    const uint32_t primary = GetBoundKey(kPushKeysCommand, kPrimarySlot);
    const uint32_t secondary = GetBoundKey(kPushKeysCommand, kSecondarySlot);
    // An unbound slot leaves BH's key option as it was.
    if (primary != kUnboundKey) BhSetConfig(kBhPrimaryKeyOption, static_cast<int32_t>(primary));
    if (secondary != kUnboundKey) BhSetConfig(kBhSecondaryKeyOption, static_cast<int32_t>(secondary));
}

void HotkeyCycleBhNotifyLevel() {
    // Without BH nothing changes, so nothing is announced either.
    if (IsBhReady() == 0) return;
    const int32_t level = BhGetConfig(kBhNotifyLevelOption);
    // Whatever BH answers, the next value is computed without overflow.
    const int32_t next = level == 2 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(level) + 1);
    BhSetConfig(kBhNotifyLevelOption, next);
    char key[kNotifyLevelKeyChars];
    // The key names the new level, e.g. "BHNotifyLevel0" after level 2; a missing string prints
    // nothing.
    std::snprintf(key, sizeof key, "BHNotifyLevel%d", next);
    if (const char16_t* text = GetLocalizedStringByKey(key)) D2CLIENT_PrintGameMessage(text, kNotifyLevelColour);
}

// ---- the commands that differ only by a value ---------------------------------------

void HotkeyToggleQuickCast() { ToggleModSetting(&ModSettings::quick_cast); }
void HotkeyToggleSkillBar() { ToggleModSetting(&ModSettings::skill_bar); }
void HotkeyToggleBuffTimers() { ToggleModSetting(&ModSettings::buff_timers); }

// Each passes the BH option number it toggles to ToggleBhOption.
void HotkeyToggleBhShowItems() { ToggleBhOption(9); }
void HotkeyToggleBhShowItemLevel() { ToggleBhOption(7); }
void HotkeyToggleBhShowStatRange() { ToggleBhOption(8); }
void HotkeyToggleBhLootFilter() { ToggleBhOption(3); }

void HotkeyBhShowPlayersGear() { BhShowPlayersGear(); }
void HotkeyBhInteract0() { BhInteract(0); }
void HotkeyBhInteract1() { BhInteract(1); }
void HotkeyBhInteract2() { BhInteract(2); }
void HotkeyBhInteract10() { BhInteract(10); }
void HotkeyBhInteract11() { BhInteract(11); }
void HotkeyBhInteract12() { BhInteract(12); }

// Each sets BH's filter-level option to the level in its name, 0 to 12.
void HotkeySetBhFilterLevel0() { BhSetConfig(kBhFilterLevelOption, 0); }
void HotkeySetBhFilterLevel1() { BhSetConfig(kBhFilterLevelOption, 1); }
void HotkeySetBhFilterLevel2() { BhSetConfig(kBhFilterLevelOption, 2); }
void HotkeySetBhFilterLevel3() { BhSetConfig(kBhFilterLevelOption, 3); }
void HotkeySetBhFilterLevel4() { BhSetConfig(kBhFilterLevelOption, 4); }
void HotkeySetBhFilterLevel5() { BhSetConfig(kBhFilterLevelOption, 5); }
void HotkeySetBhFilterLevel6() { BhSetConfig(kBhFilterLevelOption, 6); }
void HotkeySetBhFilterLevel7() { BhSetConfig(kBhFilterLevelOption, 7); }
void HotkeySetBhFilterLevel8() { BhSetConfig(kBhFilterLevelOption, 8); }
void HotkeySetBhFilterLevel9() { BhSetConfig(kBhFilterLevelOption, 9); }
void HotkeySetBhFilterLevel10() { BhSetConfig(kBhFilterLevelOption, 10); }
void HotkeySetBhFilterLevel11() { BhSetConfig(kBhFilterLevelOption, 11); }
void HotkeySetBhFilterLevel12() { BhSetConfig(kBhFilterLevelOption, 12); }

}   // namespace mrvn
