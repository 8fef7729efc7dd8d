/*
 * Builds the own handler tables that the main patch table points host code at, and hands them to
 * the binding. Each row pairs a key (a timed-event type, or a window-message or virtual-key code
 * tagged by its kind) with an own handler's address narrowed by Handler; PrepareOwnPatchData
 * passes the timed-event rows and the Controls, menu and capture tables to FillOwnPatchData in one
 * call, and TimedEventHandlerRows exposes the same timed-event rows.
 */
#include "morvane/top/OwnPatchData.h"

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchHostAddresses.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/OptionsMenu.h"
#include "morvane/rules/ItemRecharge.h"

namespace mrvn {
namespace {

// A handler column entry: the own handler's address as the host holds it.
template <class Fn>
uint32_t Handler(Fn* function) {
    // Narrows the address through uintptr_t to 32 bits, the width of a handler column entry; the
    // value is exact only where addresses fit in 32 bits.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
}

// The entries of table T; every other type stays null.
const TimedEventHandlerRow kTimedEventHandlerRows[] = {
    {3, nullptr, Handler(&MrvnEdge_ItemTimedEventHandler)},
    {4, &HostAddress_D2GAME_OffD1790, 0},
    {12, &HostAddress_D2GAME_OffD1780, 0},
};

// Table A holds 14 rows and table B 8. The main patch table writes 0x08 as table B's count at
// three sites, so adding or removing a menu row means changing those three bytes too. One handler
// may serve several keys, as ControlsUnbind does for 0x2E and 0x08.
const ControlsScreenTables kControlsScreenTables = {
    .screen =
        {
            {kWindowMessage, 0x201, Handler(&MrvnEdge_ControlsPress)},
            {kWindowMessage, 0x202, Handler(&MrvnEdge_ControlsRelease)},
            {kWindowMessage, 0x204, Handler(&MrvnEdge_ControlsPress)},
            {kWindowMessage, 0x205, Handler(&MrvnEdge_ControlsRelease)},
            {kVirtualKey, 0x28, Handler(&MrvnEdge_ControlsNextRow)},
            {kVirtualKey, 0x26, Handler(&MrvnEdge_ControlsPreviousRow)},
            {kVirtualKey, 0x25, Handler(&MrvnEdge_ControlsPrimaryColumn)},
            {kVirtualKey, 0x27, Handler(&MrvnEdge_ControlsSecondaryColumn)},
            {kVirtualKey, 0x0D, Handler(&MrvnEdge_ControlsStartCapture)},
            {kVirtualKey, 0x2E, Handler(&MrvnEdge_ControlsUnbind)},
            {kVirtualKey, 0x08, Handler(&MrvnEdge_ControlsUnbind)},
            {kVirtualKey, 0x1B, Handler(&MrvnEdge_ControlsCancel)},
            {kVirtualKey, 0x20, Handler(&MrvnEdge_ControlsCancel)},
            {kWindowMessage, 0x20A, Handler(&MrvnEdge_ControlsCancel)},   // the wheel table: A's last row
        },
    .menu =
        {
            {kWindowMessage, 0x201, Handler(&MrvnEdge_OptionsMenuButtonDown)},
            {kWindowMessage, 0x202, Handler(&MrvnEdge_OptionsMenuButtonUp)},
            {kVirtualKey, 0x28, Handler(&MrvnEdge_OptionsMenuDown)},
            {kVirtualKey, 0x26, Handler(&MrvnEdge_OptionsMenuUp)},
            {kVirtualKey, 0x25, Handler(&MrvnEdge_OptionsMenuLeft)},
            {kVirtualKey, 0x27, Handler(&MrvnEdge_OptionsMenuRight)},
            {kVirtualKey, 0x0D, Handler(&MrvnEdge_OptionsMenuEnter)},
            {kVirtualKey, 0x1B, Handler(&MrvnEdge_OptionsMenuEsc)},
        },
};

// Keys hold 5 rows and buttons 3. Patch rows reach these at fixed byte offsets (0, 4 and 8 into
// the key table; 0, 12 and 24 into the button table), so changing row order or count changes what
// those sites see.
const CaptureTables kCaptureTables = {
    .keys =
        {
            {kWindowMessage, 0x201, Handler(&MrvnEdge_ControlsCapturedPress)},
            {kWindowMessage, 0x204, Handler(&MrvnEdge_ControlsCapturedPress)},
            {kWindowMessage, 0x100, Handler(&MrvnEdge_ControlsCapturedKeyDown)},
            {kWindowMessage, 0x104, Handler(&MrvnEdge_ControlsCapturedKeyDown)},
            {kWindowMessage, 0x101, Handler(&MrvnEdge_ControlsCapturedKeyUp)},
        },
    .buttons =
        {
            {kWindowMessage, 0x207, Handler(&MrvnEdge_ControlsCapturedMiddleButton)},
            {kWindowMessage, 0x20B, Handler(&MrvnEdge_ControlsCapturedExtraButton)},
            {kWindowMessage, 0x20A, Handler(&MrvnEdge_ControlsCapturedWheel)},
        },
};

}   // namespace

// A view of the same static rows PrepareOwnPatchData hands on; it stays valid for the program's
// life.
std::span<const TimedEventHandlerRow> TimedEventHandlerRows() { return kTimedEventHandlerRows; }

// ApplyPatchTable calls this ahead of BuildPatchTable, once per call.
void PrepareOwnPatchData() { FillOwnPatchData(kTimedEventHandlerRows, kControlsScreenTables, kCaptureTables); }

}   // namespace mrvn
