// The game window's procedure, installed over the host's by the window-hook
// thread. It adds the mod's mouse areas to the host's item screens (the ten
// stash tabs and the stash wheel, the store's buy/sell button, the
// equipment-lock button, Ctrl-clicks that split or merge stacks in the
// inventory, stash and cube grids) and keeps the hover state the panels and
// the buff icons draw from. What it does not consume goes on unchanged to the
// host's procedure. It runs on the window thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"   // ModWindowProc, from its row
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The window's previous procedure, stored before ModWindowProc is installed.
extern uintptr_t gOriginalWndProc;

// Mouse over the button (0/1), from the last message of any kind.
extern int32_t gBuySellButtonHover;
extern int32_t gEquipLockButtonHover;
// The left button went down on the button and has not come up yet (0/1).
extern int32_t gBuySellButtonPressed;
extern int32_t gEquipLockButtonPressed;
// The buff-timer icon under the mouse, -1 for none.
extern int32_t gHoveredBuffIcon;

// The icon of a row of `count` buff icons under the point (x, y) on a screen
// `screenHeight` high; -1 for none.
int32_t BuffIconAt(int32_t x, int32_t y, int32_t screenHeight, int32_t count);

// ModWindowProc(window, message, wParam, lParam): declared from its entry row
// in Bridges.table (HostEdges.h); the window is handed its edge, which answers
// 0 for a message the host's procedure threw on (only the world's can).

}   // namespace mrvn
