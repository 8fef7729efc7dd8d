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
inline constexpr int32_t kBhShowItemLevelOption = 7;
inline constexpr int32_t kBhShowStatRangeOption = 8;
inline constexpr int32_t kBhShowItemsOption = 9;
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

// ---- the entries' handlers ------------------------------------------------------------
// Every enable test, change, load and refresh handler the pages hold is
// declared from its entry row in Bridges.table (HostEdges.h): the pages hold
// their edges, which log a handler that throws by name (an enable test then
// answers 0, the entry cannot be selected).
//   enable tests: BhReadyTest, D2glReadyTest, LightQualityEnabled,
//     AutoMapTypeEnabled, AutoMapModeEnabled, FilterOnTest, and the aura
//     entries' LevelAuraEarned, DcloneAuraEarned, RathmaAuraEarned,
//     TempAuraEarned, PvpAuraEarned, DevAuraEarned;
//   the mod's switches (loads 0/1, writes value != 0 and saves): Load/Change
//     ScreenShakeSwitch, BeltStatusSwitch, QuickCastSwitch, SkillBarSwitch,
//     BuffTimersSwitch, LoadDpsSwitch and ChangeDpsSwitch (then told to the
//     server);
//   the aura choices (the setting, saved, then the chosen auras told to the
//     server): Load/Change LevelAura, DcloneAura, RathmaAura, TempAura,
//     PvpAura, DevAura;
//   LoadMenuMusic, ChangeMenuMusic, LoadLightQuality, ChangeLightQuality,
//     LoadAutoMapType, ChangeAutoMapType, LoadAutoMapMode, ChangeAutoMapMode;
//   the plug-ins' options (loaded 0 while the plug-in is absent, held within
//     the entry's choices): Load/Change BhAdvancedStats, BhExpMeter, BhFilter,
//     BhShowItemLevel, BhShowStatRange, BhShowItems, D2glItemQuantity,
//     D2glHdCursor, D2glMotion; LoadD2glHdText and ChangeHdText (D2GL's
//     option, mirrored to BH's); LoadFilterLevel ("FilterLevel": its positions
//     are BH's option 5, at least 1, its value option 4, loaded again while
//     the page is shown) and ChangeBhFilterLevel; LoadLootNotify (0 while the
//     filter is off) and ChangeBhLootNotify;
//   the buttons: ShowHelpFromMenu ("HelpOpt": closes the menu and runs the
//     host's command-6 handler), ToggleD2glInterfaceFromMenu ("AdvOptions"),
//     and the load handlers of the "D2GL" and "LootFilter" buttons,
//     ResolveD2glForMenu and ResolveBhForMenu (the plug-in is looked up while
//     it has not been found).

// Puts `value` in the entry, held within 0 .. count - 1 (0 without positions).
void SetEntryValue(MenuItem* entry, int32_t value) noexcept;

// The local player unit, or null.
Unit* MenuPlayer() noexcept;

}   // namespace mrvn
