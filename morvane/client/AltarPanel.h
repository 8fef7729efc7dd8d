// The blood altar: interacting with an altar object (class 620) opens a window
// that describes it, in the host's UI slot 10 and the host's object-interaction
// state, and the window closes on the first frame after the host ends that
// interaction. The altar's own panel (object class 621) shows the mod's image
// with two lines of text, and a click into its slot hands a qualifying amulet
// to the host. Two host drawing calls are skipped while the window is open.
// Window thread only.
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecord.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

union GameMessage;   // the host's window-message record (KeyDispatch.h)

// The server's object-interaction message as the host hands it to its routine;
// only these fields are read.
#define MRVN_OBJECT_INTERACTION_ROWS(X) \
    X(unitType, 0x01, uint8_t)          \
    X(unitId, 0x02, uint32_t)           \
    X(stringBase, 0x0A, uint16_t)
MRVN_HOST_VIEW(ObjectInteractionMessage, MRVN_OBJECT_INTERACTION_ROWS)

inline constexpr int32_t kAltarObjectClass = 620;
inline constexpr int32_t kAltarPanelObjectClass = 621;
inline constexpr int32_t kAltarUiState = 10;
inline constexpr int32_t kAltarClosed = -1;

// The panel's slot for the amulet, in screen pixels (edges included).
inline constexpr int32_t kAltarSlotLeft = 123, kAltarSlotRight = 211;
inline constexpr int32_t kAltarSlotTop = 106, kAltarSlotBottom = 220;
// A second click within this many milliseconds is consumed and does nothing.
inline constexpr uint32_t kAltarClickDebounce = 400;

// The string-id base of the open window (title; subtitle at + 1, seven columns
// at + 2 to + 8), kAltarClosed while closed. 32 bits, so that a base of 0xFFFF
// is an altar like any other.
extern int32_t gSelectedAltar;
// UI 10's state when the window opened, restored when it closes.
extern int32_t gAltarPrevUi10;

// Once a frame from the host's bottom overlays: closes the window when the
// host's interaction has ended, else draws it while an altar's interaction is on.
void DrawAltarPanel() noexcept;

// Closed, nothing cached (the palette colour included).
void ResetAltarPanelForTests() noexcept;

}   // namespace mrvn

// Entered from host code; nothing thrown.
extern "C" {
// In place of the host's object-interaction routine (inbound bridge, the
// message in eax): opens the window for an altar object, hands every other
// message to the host's routine and gives back its answer (0 for an altar).
// OpenAltarPanelOnInteract: declared from its bridge row in morvane/binding/Bridges.h.
// In place of the host's object-panel draw: over an altar's panel, the mod's
// image swapped in around the host's draw and two lines of text.
// DrawAltarPanelImage: declared from its row in Bridges.table (HostEdges.h).
// The object panel's click handler entry: a click on an altar's panel hands a
// qualifying amulet over, any other click goes to the host's handler.
// HandleAltarPanelClick: declared from its row in Bridges.table (HostEdges.h).
// Two host draws that run only while the window is closed (their answer, 0 when skipped).
// SkipWhileAltarOpenA, SkipWhileAltarOpenB: declared from their rows in Bridges.table (HostEdges.h).
}
