// The press handlers of the mod's hotkey commands (rows 56..92 of the command
// table). The host calls them with no arguments, from the key dispatch and
// through its mouse handler variables; none lets an exception out.
#pragma once
#include <cstdint>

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
void ShowD2glNotLoaded(const char16_t* hotkeyName) noexcept;

// ---- the commands with a behaviour of their own -------------------------------------
void HotkeyOpenOptionsMenu() noexcept;             // 56
void HotkeyToggleD2glInterface() noexcept;         // 57
void HotkeyToggleD2glItemQuantity() noexcept;      // 58 (D2GL option 6)
void HotkeyToggleDps() noexcept;                   // 61
void HotkeySendSync() noexcept;                    // 65
void HotkeyTooltipAction() noexcept;               // 88
void HotkeyStoreRefresh() noexcept;                // 89
void HotkeyPushCommand90Keys() noexcept;           // 90
void HotkeyCopyD2glTooltipScreenShot() noexcept;   // 91
void HotkeyCycleBhNotifyLevel() noexcept;          // 92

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
