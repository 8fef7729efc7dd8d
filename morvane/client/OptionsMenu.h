// The options menu: the mod's eleven pages in place of the host's in-game
// menu (Esc). The host draws and keeps the current page; the mod prepares the
// pages, opens them, answers the menu's keys and mouse buttons (its message
// table, installed as the host's group 8), and fills and writes the values of
// its own entries. Window thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"   // the handlers of table B, from their rows
#include "morvane/binding/records/OptionsMenu.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

union GameMessage;

inline constexpr int kMenuPageCount = 11;
// OpenOptionsMenuPage's page value that keeps the page and selects entry 1.
inline constexpr uint32_t kKeepPageSelectFirst = 11;

inline constexpr int32_t kOptionsMenuSound = 1;
inline constexpr int32_t kMenuHandlerGroup = 8;

// A page as the host gets it: its record and its entries.
struct MenuPageView {
    MenuPage* page;
    MenuItem* entries;
};

// Page `page` (0..10) of the given variant: pages 3 and 4 have a second one,
// with more entries, used while the host flag FOG_Ord10227 is set. Null for
// any other page number.
MenuPageView OptionsMenuPage(int page, bool wide);
// The variant LoadOptionsMenuPages chose (false before it ran).
extern bool gMenuPagesWide;

// Set when the menu's message table is installed: the next Esc only clears
// it, except on the options page (page 1).
extern int32_t gMenuEscArmed;
// The entry whose handler Esc runs: the last entry of the page opened last.
extern MenuItem* gMenuBackEntry;
// Set while the automap is drawn by D2GL (the "AutoMapType" choice).
extern int32_t gAutoMapUsesD2gl;

// The eleven small openers the entries' buttons hold (OpenOptionsMenuPage(0, N)),
// OpenMenuPage0 .. OpenMenuPage10: declared from their entry rows in
// Bridges.table (HostEdges.h); the pages hold their edges.

}   // namespace mrvn

extern "C" {
// Retargeted host calls where the host loads and frees its menu (stdcall
// without arguments, not confirmed against the host).
// LoadOptionsMenuPages, FreeOptionsMenuPages: declared from their rows in Bridges.table (HostEdges.h).

// Opens page `page` of the menu (0..10; 11 keeps the page and selects entry
// 1; anything else is ignored with a log line), first closing the host's open
// panels when `closePanels` is set. Also entered from host code through an
// inbound bridge (stdcall, the two values in the bridge's row order).
// OpenOptionsMenuPage: declared from its bridge row in morvane/binding/Bridges.h.
}

// The handlers of table B (the menu's keys and mouse buttons, see
// morvane/binding/PatchOwnData.h). The host calls them with its message
// record, stdcall (not confirmed against the host); each ends the message.
// The table holds their edges; each is declared from its entry row in
// Bridges.table (HostEdges.h): OptionsMenuButtonDown, OptionsMenuButtonUp,
// OptionsMenuDown, OptionsMenuUp, OptionsMenuLeft, OptionsMenuRight,
// OptionsMenuEnter, OptionsMenuEsc.
