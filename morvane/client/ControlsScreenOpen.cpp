// Opening and closing the Controls screen: the snapshot of the bindings, the
// host's in-game message table taken away while the screen is open, and the
// Cancel and Accept buttons.
#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/client/ControlsScreen.h"
#include "morvane/client/HotkeyCommands.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/KeyFiles.h"
#include "morvane/client/OptionsMenu.h"

namespace mrvn {

namespace {

constexpr uint32_t kWheelRowOffset = 13 * sizeof(MessageHandlerRecord);   // the wheel table: A's last row

uint32_t Window() { return HostWord(HostCall<void * MRVN_STDCALL()>(D2GFX_GetWindowHandle)()); }
uint32_t InGameTable() { return static_cast<uint32_t>(*D2CLIENT_GameMessageHandlerTable()); }

// Not confirmed against the host: its install and remove routines are taken
// not to keep D2CLIENT_GameHandlersInstalled themselves, so the screen does.
void RemoveInGameTable() {
    int32_t& installed = MRVN_HOST_VARIABLE(D2CLIENT_GameHandlersInstalled);
    if (installed == 0) return;
    MrvnOut_D2CLIENT_RemoveMessageHandlers(kInGameHandlerGroup, FromHostWord<void>(Window()), InGameTable());
    installed = 0;
}

void ReinstallInGameTable() {
    int32_t& installed = MRVN_HOST_VARIABLE(D2CLIENT_GameHandlersInstalled);
    if (installed != 0) return;
    MrvnOut_D2CLIENT_InstallMessageHandlers(kInGameHandlerGroup, FromHostWord<void>(Window()), InGameTable());
    installed = 1;
}

// While the host shows the screen (state 0xB): the wheel table (when the
// host answers for it) and the screen table come off, and the screen closes.
// The wheel table's group is taken to be the screen table's; not confirmed.
void LeaveScreenState() {
    if (MrvnOut_D2CLIENT_GetUiState(kControlsUiState) == 0) return;
    const uint32_t screen = HostWord(gControlsScreenTables.screen);
    if (D2CLIENT_Off42090() != 0 || D2CLIENT_Off420E0() != 0)
        MrvnOut_D2CLIENT_RemoveMessageHandlers(kControlsHandlerGroup, FromHostWord<void>(Window()),
                                               screen + kWheelRowOffset);
    MrvnOut_D2CLIENT_RemoveMessageHandlers(kControlsHandlerGroup, FromHostWord<void>(Window()), screen);
    SetControlsScreenOpen(0);
}

void RestoreSnapshot() {
    gKeyBindings = gKeyBindingsSnapshot;
    RebuildMouseKeyHandlers();
}

}   // namespace

void MRVN_STDCALL SetControlsScreenOpen(int32_t open) {
    if (MRVN_HOST_VARIABLE(D2CLIENT_Off11C540) == 0) {
        if (open != 0) {
            gKeyBindingsSnapshot = gKeyBindings;
            RebuildMouseKeyHandlers();
            MRVN_HOST_VARIABLE(D2CLIENT_KeyInputMode) = 0;
            RemoveInGameTable();
            D2CLIENT_Off429C0();
            MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 1;
        } else {
            MRVN_HOST_VARIABLE(D2CLIENT_KeyInputMode) = 1;
            ReinstallInGameTable();
            D2CLIENT_Off42880();
            MRVN_HOST_VARIABLE(D2CLIENT_Off11C2F8) = 0;
        }
        MRVN_HOST_VARIABLE(D2CLIENT_MouseActionState) = 0;
    }
    if (open != 0) {
        MRVN_HOST_VARIABLE(D2CLIENT_ControlsFirstVisibleRow) = 0;
        MRVN_HOST_VARIABLE(D2CLIENT_ControlsSelectedRow) = 0;
        PlaceControlsThumb(CurrentControlsGeometry());
    }
    LayoutControlsButtons();
}

void MRVN_STDCALL CloseControlsCapture() {
    int32_t& capture = MRVN_HOST_VARIABLE(D2CLIENT_Off11C540);
    if (capture == 0) return;
    EndControlsCapture(0);
    RestoreSnapshot();
    ReinstallInGameTable();
    capture = 0;
}

void CancelControlsScreen() {
    RestoreSnapshot();
    MRVN_HOST_VARIABLE(D2CLIENT_OffFADAC) = 0;
    LeaveScreenState();
    CloseControlsCapture();
    OpenOptionsMenuPage(0, 1);
}

void AcceptControlsScreen() {
    SaveKeyBindings(0);
    RebuildMouseKeyHandlers();
    MRVN_HOST_VARIABLE(D2CLIENT_OffFADAC) = 0;
    LeaveScreenState();
    CloseControlsCapture();
    D2CLIENT_Off656B0(1);
    gCommand90KeysPending = 1;
}

}   // namespace mrvn
