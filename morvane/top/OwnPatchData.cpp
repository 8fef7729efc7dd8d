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
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
}

// The entries of table T; every other type stays null.
const TimedEventHandlerRow kTimedEventHandlerRows[] = {
    {3, nullptr, Handler(&MrvnEdge_ItemTimedEventHandler)},
    {4, &HostAddress_D2GAME_OffD1790, 0},
    {12, &HostAddress_D2GAME_OffD1780, 0},
};

const ControlsScreenTables kControlsScreenTables = {
    .screen =
        {
            {kWindowMessage, 0x201, Handler(&ControlsPress)},
            {kWindowMessage, 0x202, Handler(&ControlsRelease)},
            {kWindowMessage, 0x204, Handler(&ControlsPress)},
            {kWindowMessage, 0x205, Handler(&ControlsRelease)},
            {kVirtualKey, 0x28, Handler(&ControlsNextRow)},
            {kVirtualKey, 0x26, Handler(&ControlsPreviousRow)},
            {kVirtualKey, 0x25, Handler(&ControlsPrimaryColumn)},
            {kVirtualKey, 0x27, Handler(&ControlsSecondaryColumn)},
            {kVirtualKey, 0x0D, Handler(&ControlsStartCapture)},
            {kVirtualKey, 0x2E, Handler(&ControlsUnbind)},
            {kVirtualKey, 0x08, Handler(&ControlsUnbind)},
            {kVirtualKey, 0x1B, Handler(&ControlsCancel)},
            {kVirtualKey, 0x20, Handler(&ControlsCancel)},
            {kWindowMessage, 0x20A, Handler(&ControlsCancel)},   // the wheel table: A's last row
        },
    .menu =
        {
            {kWindowMessage, 0x201, Handler(&OptionsMenuButtonDown)},
            {kWindowMessage, 0x202, Handler(&OptionsMenuButtonUp)},
            {kVirtualKey, 0x28, Handler(&OptionsMenuDown)},
            {kVirtualKey, 0x26, Handler(&OptionsMenuUp)},
            {kVirtualKey, 0x25, Handler(&OptionsMenuLeft)},
            {kVirtualKey, 0x27, Handler(&OptionsMenuRight)},
            {kVirtualKey, 0x0D, Handler(&OptionsMenuEnter)},
            {kVirtualKey, 0x1B, Handler(&OptionsMenuEsc)},
        },
};

const CaptureTables kCaptureTables = {
    .keys =
        {
            {kWindowMessage, 0x201, Handler(&ControlsCapturedPress)},
            {kWindowMessage, 0x204, Handler(&ControlsCapturedPress)},
            {kWindowMessage, 0x100, Handler(&ControlsCapturedKeyDown)},
            {kWindowMessage, 0x104, Handler(&ControlsCapturedKeyDown)},
            {kWindowMessage, 0x101, Handler(&ControlsCapturedKeyUp)},
        },
    .buttons =
        {
            {kWindowMessage, 0x207, Handler(&ControlsCapturedMiddleButton)},
            {kWindowMessage, 0x20B, Handler(&ControlsCapturedExtraButton)},
            {kWindowMessage, 0x20A, Handler(&ControlsCapturedWheel)},
        },
};

}   // namespace

std::span<const TimedEventHandlerRow> TimedEventHandlerRows() { return kTimedEventHandlerRows; }

void PrepareOwnPatchData() { FillOwnPatchData(kTimedEventHandlerRows, kControlsScreenTables, kCaptureTables); }

}   // namespace mrvn
