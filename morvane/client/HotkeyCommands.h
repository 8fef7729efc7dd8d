// The press handlers of the mod's hotkey commands (rows 56..92 of the command
// table). The host calls them with no arguments, from the key dispatch and
// through its mouse handler variables: those that can throw are entered
// through their rows' edges; the others let nothing out.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"   // the commands with rows
#include "morvane/client/PluginBridges.h"
#include "morvane/core/Settings.h"

namespace mrvn {

// Set by every Accept of the Controls screen; consumed by command 90's press.
extern int32_t gCommand90KeysPending;
// Throttles: the earliest tick count (milliseconds, GetTickCount64) at which
// the command acts again; 0 at load.
extern uint64_t gSyncNextTime;
extern uint64_t gTooltipActionNextTime;

inline constexpr uint64_t kSyncInterval = 1000;
inline constexpr uint64_t kTooltipActionInterval = 275;
inline constexpr uint64_t kStoreRefreshInterval = 275;

// The not-loaded notice for a D2GL hotkey: the text of "D2GLNotLoaded" with
// the hotkey's name in its one placeholder, in colour 1 (at most 199 characters).
// Called from the D2GL commands, whose edges catch what it throws.
void ShowD2glNotLoaded(const char16_t* hotkeyName);

// ---- the commands with a behaviour of their own -------------------------------------
// The command table holds their edges; each is declared from its entry row in
// Bridges.table (HostEdges.h), where what it throws is caught and logged:
// HotkeyOpenOptionsMenu (56), HotkeyToggleD2glInterface (57),
// HotkeyToggleD2glItemQuantity (58, D2GL option 6), HotkeyToggleDps (61),
// HotkeySendSync (65), HotkeyTooltipAction (88), HotkeyStoreRefresh (89),
// HotkeyPushCommand90Keys (90), HotkeyCopyD2glTooltipScreenShot (91),
// HotkeyCycleBhNotifyLevel (92).

// ---- the commands that differ only by a value -------------------------------------
// A switch of the mod's settings flipped and the settings file written.
void ToggleModSetting(BoolSetting ModSettings::*setting) noexcept;
// BH option set to 1 when it reads 0, else to 0.
void ToggleBhOption(int32_t option) noexcept;

template <BoolSetting ModSettings::*Setting>
void HotkeyToggleSetting() noexcept {
    ToggleModSetting(Setting);
}
template <int32_t Option>
void HotkeyToggleBhOption() noexcept {
    ToggleBhOption(Option);
}
template <int32_t Action>
void HotkeyBhInteract() noexcept {
    BhInteract(Action);
}
// Commands 74..86: BH option 4 set to 0..12.
template <int32_t Level>
void HotkeySetBhFilterLevel() noexcept {
    BhSetConfig(4, Level);
}

}   // namespace mrvn
