// The press handlers of the mod's hotkey commands (rows 56..92 of the command
// table). The host calls them with no arguments, from the key dispatch and
// through its mouse handler variables, always through their entry rows'
// edges (Bridges.table), which catch and log what a command throws.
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
void ToggleModSetting(BoolSetting ModSettings::*setting);
// BH option set to 1 when it reads 0, else to 0.
void ToggleBhOption(int32_t option);
// Their commands, each declared from its entry row (HostEdges.h): the
// switches HotkeyToggleQuickCast (59), HotkeyToggleSkillBar (60),
// HotkeyToggleBuffTimers (62); the BH options HotkeyToggleBhShowItems (63,
// option 9), HotkeyToggleBhShowItemLevel (69, option 7),
// HotkeyToggleBhShowStatRange (70, option 8), HotkeyToggleBhLootFilter (87,
// option 3); HotkeyBhShowPlayersGear (64); BH's actions HotkeyBhInteract1
// (66), HotkeyBhInteract2 (67), HotkeyBhInteract0 (68), HotkeyBhInteract10
// (71), HotkeyBhInteract11 (72), HotkeyBhInteract12 (73); and BH option 4
// set to 0..12 by HotkeySetBhFilterLevel0 .. HotkeySetBhFilterLevel12 (74..86).

}   // namespace mrvn
