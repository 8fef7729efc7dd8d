// The Controls screen of the options menu: the own list of commands with
// their two keys, its geometry and hit tests, and the handlers of the host's
// screen and capture message tables for the keys and the capture's keys,
// mouse buttons and wheel. The host keeps its own scroll state, capture mode
// and table installation; the handlers only decide when those are called.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/HostEdges.h"   // the handlers of the tables, from their rows
#include "morvane/binding/PatchOwnData.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr int32_t kControlsSeparator = 93;   // command id of a separator row
inline constexpr int32_t kControlsRowCount = 103;
inline constexpr int32_t kControlsScrollRange = 88;   // the own list's largest first visible row
inline constexpr int32_t kControlsThumbLength = 5;
inline constexpr int32_t kHostControlsRowCount = 51;   // the host's own list
inline constexpr int32_t kHostControlsScrollRange = 36;
inline constexpr int32_t kHostControlsThumbLength = 6;
inline constexpr int32_t kControlsVisibleRows = 15;
inline constexpr uint32_t kControlsStatusMilliseconds = 2000;
inline constexpr int32_t kControlsMoveSound = 1;
inline constexpr int32_t kControlsActSound = 2;

// A row of the list the host's screen walks.
#pragma pack(push, 1)
struct ControlsRow {
    int32_t command;   // kControlsSeparator for a separator
    int16_t label;     // host string index
    int32_t zero;
};
#pragma pack(pop)
static_assert(sizeof(ControlsRow) == 10 && offsetof(ControlsRow, label) == 4 && offsetof(ControlsRow, zero) == 6,
              "the host's row layout");

extern const ControlsRow gControlsRows[kControlsRowCount];

// Screen state; plain process-wide integers, window thread only.
extern int32_t gControlsScrollRange;
extern int32_t gControlsFrameCounter;
extern int32_t gControlsHoveredButton;   // 3 = none
extern int32_t gControlsMouseDown;
extern int32_t gControlsKeyLatch;   // 1 at load
extern int32_t gControlsStatusId;
extern uint32_t gControlsStatusTime;   // tick count of the refusal

// ---- geometry (every frame, from the host's screen size) ------------------------
struct ControlsGeometry {
    int32_t left;
    int32_t top;
    int32_t right;   // screen width - left
    int32_t w3;      // width of each of the three columns after the label margin
};
ControlsGeometry ComputeControlsGeometry(int32_t screenWidth, int32_t menuHeight);
// kPrimarySlot left of the split, kSecondarySlot from it on.
int32_t ControlsColumnAt(const ControlsGeometry& g, int32_t x);
bool InControlsRowsArea(const ControlsGeometry& g, int32_t x, int32_t y);
// The first visible row plus the row thresholds above the mouse, at most lastRow.
int32_t ControlsRowUnderMouse(const ControlsGeometry& g, int32_t y, int32_t firstVisible, int32_t lastRow);

enum class ScrollBarPart : uint8_t { kNone, kUpArrow, kDownArrow, kTrackAbove, kTrackBelow, kThumb };
ScrollBarPart ControlsScrollBarPartAt(const ControlsGeometry& g, int32_t x, int32_t y, int32_t thumbY,
                                      int32_t thumbLength);

// Whether the refusal text still shows at `now` (wrap-safe).
bool ControlsStatusShowing(uint32_t now);

// ---- the list in use ----------------------------------------------------------------
// With the host's D2CLIENT_Off119854 set, the own list, else the host's: the
// host's row table, row count and thumb length and the scroll range.
// SelectControlsRowTable: declared from its row in Bridges.table (HostEdges.h).
// The command of `row` in the list in use, or -1 for a separator, a command
// outside 0..92 or a row outside the list.
int32_t ControlsRowCommand(int32_t row);
// The row of the list in use, null outside it.
const ControlsRow* ControlsRowAt(int32_t row);

// The host's interface sound (kControlsMoveSound, kControlsActSound).
void PlayControlsSound(int32_t sound);

// Binds a captured mouse key (0x100..0x104) to the selected row's command.
void AssignCapturedMouseKey(uint32_t key);

// ---- capture -----------------------------------------------------------------------
// The host's capture mode, entered and ended through its routines; the screen
// notes whether it runs, for the drawing and the press on the list.
extern int32_t gControlsCapturing;
void StartControlsCapture();
void EndControlsCapture(int32_t value);

// ---- the three buttons --------------------------------------------------------------
#pragma pack(push, 1)
struct ControlsButton {
    int16_t label;   // host string id
    void (*handler)();
    int32_t hoverColour;
    int32_t left, right, top, bottom;
};
#pragma pack(pop)
static_assert(sizeof(void (*)()) != 4 || sizeof(ControlsButton) == 26, "the button's 26 bytes on the host");
inline constexpr int32_t kControlsButtonCount = 3;
inline constexpr int32_t kNoControlsButton = 3;
extern ControlsButton gControlsButtons[kControlsButtonCount];

// The button whose rectangle holds (x, y) (left and top edges included),
// kNoControlsButton when none.
int32_t ControlsButtonAt(int32_t x, int32_t y);

// ---- the mouse -----------------------------------------------------------------------
// What holds the press: only one part of the screen at a time; kNothing for
// a press that began over no part, ignored until released.
enum class ControlsHolder : uint8_t {
    kNone,
    kList,
    kUpArrow,
    kDownArrow,
    kTrackAbove,
    kTrackBelow,
    kThumb,
    kButton,
    kNothing
};
struct ControlsPointer {
    ControlsHolder holder = ControlsHolder::kNone;
    int32_t lastX = -1, lastY = -1;             // where the last hover update saw the mouse
    uint32_t lastStepTime = 0;                  // the last arrow or track step (wrap-safe)
    int32_t notedMouseY = 0, notedThumbY = 0;   // at the thumb's press
};
extern ControlsPointer gControlsPointer;
inline constexpr uint32_t kControlsRepeatMilliseconds = 50;
inline constexpr int32_t kControlsTrackRows = 14;

// The geometry of the current screen (the host's width and menu height).
ControlsGeometry CurrentControlsGeometry();
// The thumb's y from the first visible row; kept when the host has no scroll steps.
void PlaceControlsThumb(const ControlsGeometry& g);
// A press at (x, y): the part under it takes the press; on the list the row
// and column under it are selected.
void PressControlsScreen(int32_t x, int32_t y);
// The hover update at `now`, with the mouse at (x, y).
void UpdateControlsHover(const ControlsGeometry& g, int32_t x, int32_t y, uint32_t now);
// A release at (x, y): capture on the selected cell, or the hovered button's
// handler; every press and hover flag is cleared.
void ClickControlsScreen(int32_t x, int32_t y);

// ---- drawing, opening and closing (reached from retargeted host calls) -----------
// The screen's drawing; once per frame, allocates nothing.
// DrawControlsScreen: declared from its row in Bridges.table (HostEdges.h).
// The three buttons' rectangles from the screen size and their labels' widths.
// LayoutControlsButtons, SetControlsScreenOpen, CloseControlsCapture: declared from their rows in Bridges.table
// (HostEdges.h).
// The Cancel and Accept buttons (Esc and Space cancel as well).
void CancelControlsScreen();
void AcceptControlsScreen();

// The host's message groups of the tables the screen removes and installs
// again; not confirmed against the host.
inline constexpr uint32_t kInGameHandlerGroup = 4;
inline constexpr uint32_t kControlsHandlerGroup = 13;
inline constexpr int32_t kControlsUiState = 0xB;

}   // namespace mrvn

// Handlers of the screen (A) and capture (C, D) tables (see
// morvane/binding/PatchOwnData.h); stdcall with the host's message record (not
// confirmed against the host). Each ends the message, except that while the
// host's D2CLIENT_Off11C3A4 is set each only clears +0x18. The tables hold
// their edges; each is declared from its entry row in Bridges.table
// (HostEdges.h): ControlsNextRow, ControlsPreviousRow, ControlsPrimaryColumn,
// ControlsSecondaryColumn, ControlsStartCapture, ControlsUnbind, ControlsCancel,
// ControlsPress, ControlsRelease, ControlsCapturedPress, ControlsCapturedKeyDown,
// ControlsCapturedKeyUp, ControlsCapturedMiddleButton, ControlsCapturedExtraButton,
// ControlsCapturedWheel.
