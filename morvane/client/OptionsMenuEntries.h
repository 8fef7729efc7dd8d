// The handlers of the options menu's own entries: what fills an entry's
// value when its page opens (load), what writes it back after a change
// (change), and whether the entry can be selected (enable). Each setting is
// written and the settings file saved at once; the plug-ins' options go
// through their bridges. The host calls every one of them from its menu code.
#pragma once
#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"   // the entries with rows in Bridges.table
#include "morvane/binding/records/OptionsMenu.h"
#include "morvane/binding/records/PlayerData.h"
#include "morvane/binding/records/Unit.h"
#include "morvane/client/PluginBridges.h"
#include "morvane/client/SettingsPush.h"
#include "morvane/core/CallingConventions.h"
#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"

namespace mrvn {

// Plug-in options the menu reads and writes, by the plug-ins' own numbers.
inline constexpr int32_t kBhExpMeterOption = 0;
inline constexpr int32_t kBhAdvancedStatsOption = 1;
inline constexpr int32_t kBhFilterOption = 3;
inline constexpr int32_t kBhFilterLevelOption = 4;
inline constexpr int32_t kBhFilterLevelCountOption = 5;
inline constexpr int32_t kBhLootNotifyOption = 6;
inline constexpr int32_t kBhHdTextOption = 15;
inline constexpr int32_t kD2glHdCursorOption = 2;
inline constexpr int32_t kD2glHdTextOption = 3;
inline constexpr int32_t kD2glMotionOption = 4;
inline constexpr int32_t kD2glAutomapOption = 5;
inline constexpr int32_t kD2glItemQuantityOption = 6;

// The bits of the local player's earned auras (player data +0x1B0) that
// enable each aura's entry.
inline constexpr uint32_t kLevelAuraBits = 0x6;
inline constexpr uint32_t kDcloneAuraBits = 0x28;
inline constexpr uint32_t kRathmaAuraBits = 0x50;
inline constexpr uint32_t kTempAuraBits = 0x300;
inline constexpr uint32_t kPvpAuraBits = 0x80;
inline constexpr uint32_t kDevAuraBits = 0x1;

// ---- enable tests ---------------------------------------------------------------
int32_t MRVN_STDCALL BhReadyTest() noexcept;
int32_t MRVN_STDCALL D2glReadyTest() noexcept;
int32_t MRVN_STDCALL LightQualityEnabled() noexcept;
int32_t MRVN_STDCALL AutoMapTypeEnabled() noexcept;
int32_t MRVN_STDCALL AutoMapModeEnabled() noexcept;
int32_t MRVN_STDCALL FilterOnTest() noexcept;
template <uint32_t Bits>
int32_t MRVN_STDCALL AuraEarned() noexcept;

// ---- settings of the mod ----------------------------------------------------------
// A switch of the mod's settings: loads 0/1, writes value != 0 and saves.
template <BoolSetting ModSettings::*Switch>
void MRVN_STDCALL LoadModSwitch(MenuItem* entry) noexcept;
template <BoolSetting ModSettings::*Switch>
void MRVN_STDCALL ChangeModSwitch(MenuItem* entry) noexcept;
// The damage meter's switch, then told to the server.
void MRVN_STDCALL ChangeDpsSwitch(MenuItem* entry) noexcept;
// An aura choice: loads the setting, writes the value and saves, then the
// chosen auras are told to the server.
template <IntSetting AuraSettings::*Aura>
void MRVN_STDCALL LoadAuraSetting(MenuItem* entry) noexcept;
template <IntSetting AuraSettings::*Aura>
void MRVN_STDCALL ChangeAuraSetting(MenuItem* entry) noexcept;

void MRVN_STDCALL LoadMenuMusic(MenuItem* entry) noexcept;
void MRVN_STDCALL ChangeMenuMusic(MenuItem* entry) noexcept;
// LoadLightQuality, ChangeLightQuality: declared from their entry rows in
// Bridges.table (HostEdges.h); the pages hold their edges.
void MRVN_STDCALL LoadAutoMapType(MenuItem* entry) noexcept;
void MRVN_STDCALL ChangeAutoMapType(MenuItem* entry) noexcept;
// LoadAutoMapMode, ChangeAutoMapMode: declared from their entry rows (HostEdges.h).

// ---- plug-in options ----------------------------------------------------------------
// A choice of a plug-in option: loads the option (0 while the plug-in is
// absent), held within the entry's choices; writes the value.
template <int32_t Option>
void MRVN_STDCALL LoadBhOption(MenuItem* entry) noexcept;
template <int32_t Option>
void MRVN_STDCALL ChangeBhOption(MenuItem* entry) noexcept;
template <int32_t Option>
void MRVN_STDCALL LoadD2glOption(MenuItem* entry) noexcept;
template <int32_t Option>
void MRVN_STDCALL ChangeD2glOption(MenuItem* entry) noexcept;
// "HDText": D2GL's option, mirrored to BH's.
void MRVN_STDCALL ChangeHdText(MenuItem* entry) noexcept;
// "FilterLevel": its positions are BH's option 5 (at least 1), its value
// option 4 held within them; loaded again while the page is shown.
void MRVN_STDCALL LoadFilterLevel(MenuItem* entry) noexcept;
// "LootNotify": 0 while the filter is off.
void MRVN_STDCALL LoadLootNotify(MenuItem* entry) noexcept;

// ---- buttons ----------------------------------------------------------------------
// "HelpOpt": closes the menu and runs the host's command-6 handler
// (ShowHelpFromMenu). "AdvOptions": closes the menu and toggles D2GL's own
// interface (ToggleD2glInterfaceFromMenu). Both declared from their entry rows
// (HostEdges.h); the pages hold their edges.
// The load handlers of the "D2GL" and "LootFilter" buttons: the plug-in is
// looked up while it has not been found.
void MRVN_STDCALL ResolveD2glForMenu(MenuItem* entry) noexcept;
void MRVN_STDCALL ResolveBhForMenu(MenuItem* entry) noexcept;

// Puts `value` in the entry, held within 0 .. count - 1 (0 without positions).
void SetEntryValue(MenuItem* entry, int32_t value) noexcept;

// The local player unit, or null.
Unit* MenuPlayer() noexcept;

// ---- template definitions -------------------------------------------------------------

template <uint32_t Bits>
int32_t MRVN_STDCALL AuraEarned() noexcept {
    const PlayerData* data = PlayerDataOf(MenuPlayer());
    return data != nullptr && (data->earnedAuras & Bits) != 0 ? 1 : 0;
}

template <BoolSetting ModSettings::*Switch>
void MRVN_STDCALL LoadModSwitch(MenuItem* entry) noexcept {
    SetEntryValue(entry, (gSettings.mod.*Switch).value != 0 ? 1 : 0);
}
template <BoolSetting ModSettings::*Switch>
void MRVN_STDCALL ChangeModSwitch(MenuItem* entry) noexcept {
    (gSettings.mod.*Switch).value = entry->value != 0 ? 1 : 0;
    SaveSettings();
}

template <IntSetting AuraSettings::*Aura>
void MRVN_STDCALL LoadAuraSetting(MenuItem* entry) noexcept {
    SetEntryValue(entry, (gSettings.auras.*Aura).value);
}
template <IntSetting AuraSettings::*Aura>
void MRVN_STDCALL ChangeAuraSetting(MenuItem* entry) noexcept {
    IntSetting& aura = gSettings.auras.*Aura;
    aura.value = entry->value < aura.min ? aura.min : entry->value > aura.max ? aura.max : entry->value;
    SaveSettings();
    SendAuraFlags(MenuPlayer());
}

template <int32_t Option>
void MRVN_STDCALL LoadBhOption(MenuItem* entry) noexcept {
    SetEntryValue(entry, BhGetConfig(Option));
}
template <int32_t Option>
void MRVN_STDCALL ChangeBhOption(MenuItem* entry) noexcept {
    BhSetConfig(Option, entry->value);
}
template <int32_t Option>
void MRVN_STDCALL LoadD2glOption(MenuItem* entry) noexcept {
    SetEntryValue(entry, D2glConfigQuery(Option));
}
template <int32_t Option>
void MRVN_STDCALL ChangeD2glOption(MenuItem* entry) noexcept {
    D2glConfigSet(Option, entry->value);
}

}   // namespace mrvn
