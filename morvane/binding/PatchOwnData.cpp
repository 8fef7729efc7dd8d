#include "morvane/binding/PatchOwnData.h"

#include <algorithm>
#include <iterator>

#include "morvane/binding/PatchHostAddresses.h"

namespace mrvn {
namespace {

// A handler column entry: the own handler's address as the host holds it.
template <class Fn>
uint32_t Handler(Fn* function) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
}

// The entries of table T; every other type stays null.
struct TimedEventHandlerRow {
    int type;
    uintptr_t (*hostAddress)();   // a host routine, or null for an own handler
    uint32_t own;                 // an own handler (Handler(&fn)), when hostAddress is null
};
const TimedEventHandlerRow kTimedEventHandlerRows[] = {
    {3, nullptr, Handler(&ItemTimedEventHandler)},
    {4, &HostAddress_D2GAME_OffD1790, 0},
    {12, &HostAddress_D2GAME_OffD1780, 0},
};

template <size_t N>
bool AllHandlersSet(const MessageHandlerRecord (&records)[N]) {
    return std::all_of(records, records + N, [](const MessageHandlerRecord& r) { return r.handler != 0; });
}

}   // namespace

uint32_t TimedEventHandlerTable[kTimedEventTypes] = {};
uint8_t gLevelTypeBuffer[kLevelTypeBufferSize] = {};

ControlsScreenTables gControlsScreenTables = {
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

CaptureTables gCaptureTables = {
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

void PrepareOwnPatchData() {
    for (const TimedEventHandlerRow& row : kTimedEventHandlerRows) {
        const uint32_t handler = row.hostAddress ? static_cast<uint32_t>(row.hostAddress()) : row.own;
        if (handler != 0) TimedEventHandlerTable[row.type] = handler;
    }
}

uintptr_t OwnDataAddress(OwnData data) {
    switch (data) {
        case kTimedEventHandlerTable: return reinterpret_cast<uintptr_t>(&TimedEventHandlerTable);
        case kLevelTypeBuffer: return reinterpret_cast<uintptr_t>(&gLevelTypeBuffer);
        case kControlsScreenTable: return reinterpret_cast<uintptr_t>(&gControlsScreenTables.screen);
        case kMenuTable: return reinterpret_cast<uintptr_t>(&gControlsScreenTables.menu);
        case kCaptureKeyTable: return reinterpret_cast<uintptr_t>(&gCaptureTables.keys);
        case kCaptureButtonTable: return reinterpret_cast<uintptr_t>(&gCaptureTables.buttons);
    }
    return 0;
}

bool OwnDataReady(OwnData data) {
    switch (data) {
        case kTimedEventHandlerTable:
            return std::all_of(std::begin(kTimedEventHandlerRows), std::end(kTimedEventHandlerRows),
                               [](const TimedEventHandlerRow& row) { return TimedEventHandlerTable[row.type] != 0; });
        case kLevelTypeBuffer: return true;
        // A runs into B and C into D, so each pair is ready only as a whole.
        case kControlsScreenTable:
        case kMenuTable:
            return AllHandlersSet(gControlsScreenTables.screen) && AllHandlersSet(gControlsScreenTables.menu);
        case kCaptureKeyTable:
        case kCaptureButtonTable: return AllHandlersSet(gCaptureTables.keys) && AllHandlersSet(gCaptureTables.buttons);
    }
    return false;
}

}   // namespace mrvn
