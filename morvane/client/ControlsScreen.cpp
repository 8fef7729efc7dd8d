// The Controls screen's geometry, the list in use, and the handlers of its
// keys and of the capture. They run per message on the window thread and
// allocate nothing.
#include "morvane/client/ControlsScreen.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/KeyDispatch.h"   // GameMessage
#include "platform/Platform.h"

namespace mrvn {

int32_t gControlsScrollRange = kControlsScrollRange;
int32_t gControlsFrameCounter = 0;
int32_t gControlsHoveredButton = 3;
int32_t gControlsMouseDown = 0;
int32_t gControlsKeyLatch = 1;
int32_t gControlsStatusId = 0;
uint32_t gControlsStatusTime = 0;
int32_t gControlsCapturing = 0;

namespace {

constexpr uint32_t kEscKey = 0x1B;

// The list in use as the host holds it; count 0 without one.
struct RowList {
    const ControlsRow* rows;
    int32_t count;
};
RowList InUse() {
    const auto* rows = FromHostWord<const ControlsRow>(MRVN_HOST_VARIABLE(D2CLIENT_ControlsRowTable));
    const int32_t count = MRVN_HOST_VARIABLE(D2CLIENT_ControlsRowCount);
    if (rows == nullptr || count <= 0) return {nullptr, 0};
    return {rows, count};
}

int32_t SelectedCommand() { return ControlsRowCommand(MRVN_HOST_VARIABLE(D2CLIENT_ControlsSelectedRow)); }

bool IsRepeat(const GameMessage* message) { return (message->flags & kKeyRepeatFlag) != 0; }

// Every handler: the step and the end of the message, or, while the host's
// D2CLIENT_Off11C3A4 is set, only +0x18 cleared. A step that throws leaves the
// message unhandled; the handler's edge (its row in Bridges.table) catches it.
template <class Step>
void Handle(GameMessage* message, Step step) {
    if (MRVN_HOST_VARIABLE(D2CLIENT_Off11C3A4) != 0) {
        message->handled = 0;
        return;
    }
    step();
    message->handled = 1;
    message->result = 0;
    STORM_StopMessageDispatch(message);
}

// Down/Up: the next command row in `step` direction; the selection stays when
// there is none (a selection outside the list stays as well).
void MoveSelection(int32_t step) {
    const RowList list = InUse();
    int32_t& selected = MRVN_HOST_VARIABLE(D2CLIENT_ControlsSelectedRow);
    if (selected < 0 || selected >= list.count) return;
    int32_t target = selected + step;
    while (target >= 0 && target < list.count && ControlsRowCommand(target) < 0) target += step;
    if (target < 0 || target >= list.count) return;
    // Not confirmed against the host: its scroll routine moves the selection
    // one row and keeps it in view, so it runs once per row passed.
    for (int32_t row = selected; row != target; row += step) D2CLIENT_ControlsScrollBy(step);
    selected = target;
    PlayControlsSound(kControlsMoveSound);
}

void SelectColumn(int32_t slot) {
    if (gCurrentBindingSlot == slot) return;
    gCurrentBindingSlot = slot;
    PlayControlsSound(kControlsMoveSound);
}

// Enter, Delete, Backspace: a message while the latch is 0 only sets it;
// repeats are ignored.
template <class Act>
void Latched(const GameMessage* message, Act act) {
    if (gControlsKeyLatch == 0) {
        gControlsKeyLatch = 1;
        return;
    }
    if (!IsRepeat(message)) act();
}

void EndCapture() { EndControlsCapture(1); }

// A captured key for the selected row's command: bound, capture ends;
// refused with an error, the error shows.
bool AssignCaptured(uint32_t key) {
    const int32_t command = SelectedCommand();
    if (command < 0) return false;
    int32_t error = 0;
    if (AssignKeyToCommand(command, key, &error) != 0) {
        EndCapture();
        PlayControlsSound(kControlsActSound);
        return true;
    }
    if (error != 0) {
        gControlsStatusId = error;
        gControlsStatusTime = plat::TickCount();
    }
    return false;
}

// A key in capture: Esc only ends it; a bound key leaves the latch at 0 for
// the keys that act on the list, so their release does not act again.
void CapturedKey(uint32_t key) {
    if (key == kEscKey) {
        EndCapture();
        PlayControlsSound(kControlsMoveSound);
        gControlsKeyLatch = 0;
        return;
    }
    if (!AssignCaptured(key)) return;
    const bool listKey = key == 0x0D || key == 0x2E || key == 0x08 || key == 0x20;
    gControlsKeyLatch = listKey ? 0 : 1;
}

uint32_t HighWord(uint32_t value) { return value >> 16; }

// The mouse position of a button message: x and y in the low and high words
// of lParam, both signed.
int32_t MouseX(const GameMessage* message) { return static_cast<int16_t>(message->flags & 0xFFFF); }
int32_t MouseY(const GameMessage* message) { return static_cast<int16_t>(message->flags >> 16); }

}   // namespace

ControlsGeometry ComputeControlsGeometry(int32_t screenWidth, int32_t menuHeight) {
    ControlsGeometry g{};
    g.left = (screenWidth - 620) / 2;
    g.top = (menuHeight - 420) / 2;
    g.right = screenWidth - g.left;
    g.w3 = (screenWidth - 2 * g.left - 49) / 3;
    return g;
}

int32_t ControlsColumnAt(const ControlsGeometry& g, int32_t x) {
    return x < g.left + 18 + 2 * g.w3 ? kPrimarySlot : kSecondarySlot;
}

// Not confirmed against the host: the area's left and top edges belong to it,
// its right and bottom edges do not.
bool InControlsRowsArea(const ControlsGeometry& g, int32_t x, int32_t y) {
    return x >= g.left + 18 && x < g.left + 18 + 3 * g.w3 && y >= g.top + 40 && y < g.top + 310;
}

int32_t ControlsRowUnderMouse(const ControlsGeometry& g, int32_t y, int32_t firstVisible, int32_t lastRow) {
    int32_t row = firstVisible;
    for (int32_t n = 0; n < kControlsVisibleRows; ++n)
        if (g.top + 58 + 18 * n < y) ++row;
    return row < lastRow ? row : lastRow;
}

// Not confirmed against the host: each part holds its first pixel, not the
// one after its last; the thumb takes precedence over the track around it.
ScrollBarPart ControlsScrollBarPartAt(const ControlsGeometry& g, int32_t x, int32_t y, int32_t thumbY,
                                      int32_t thumbLength) {
    if (x < g.right - 31 || x >= g.right - 18) return ScrollBarPart::kNone;
    if (y >= g.top + 35 && y < g.top + 47) return ScrollBarPart::kUpArrow;
    if (y >= g.top + 293 && y < g.top + 305) return ScrollBarPart::kDownArrow;
    if (y < g.top + 47 || y >= g.top + 293) return ScrollBarPart::kNone;
    if (y < thumbY) return ScrollBarPart::kTrackAbove;
    if (y < thumbY + 12 * thumbLength) return ScrollBarPart::kThumb;
    return ScrollBarPart::kTrackBelow;
}

bool ControlsStatusShowing(uint32_t now) {
    return gControlsStatusId != 0 && now - gControlsStatusTime < kControlsStatusMilliseconds;
}

void MRVN_STDCALL SelectControlsRowTable() {
    const bool own = MRVN_HOST_VARIABLE(D2CLIENT_Off119854) != 0;
    MRVN_HOST_VARIABLE(D2CLIENT_ControlsRowTable) =
        own ? HostWord(gControlsRows) : static_cast<uint32_t>(*D2CLIENT_GameControlsRowTable());
    MRVN_HOST_VARIABLE(D2CLIENT_ControlsRowCount) = own ? kControlsRowCount : kHostControlsRowCount;
    MRVN_HOST_VARIABLE(D2CLIENT_ControlsThumbLength) = own ? kControlsThumbLength : kHostControlsThumbLength;
    gControlsScrollRange = own ? kControlsScrollRange : kHostControlsScrollRange;
}

const ControlsRow* ControlsRowAt(int32_t row) {
    const RowList list = InUse();
    return row >= 0 && row < list.count ? &list.rows[row] : nullptr;
}

int32_t ControlsRowCommand(int32_t row) {
    const ControlsRow* r = ControlsRowAt(row);
    if (r == nullptr) return -1;
    return r->command >= 0 && r->command < kCommandCount ? r->command : -1;
}

void PlayControlsSound(int32_t sound) { MrvnOut_D2CLIENT_PlaySound(static_cast<uint32_t>(sound), 0, 0, 0, 0); }

void StartControlsCapture() {
    D2CLIENT_Off12EB0();
    gControlsCapturing = 1;
}

void EndControlsCapture(int32_t value) {
    D2CLIENT_Off114F0(value);
    gControlsCapturing = 0;
}

void AssignCapturedMouseKey(uint32_t key) {
    if (AssignCaptured(key)) gControlsKeyLatch = 1;
}

}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::ControlsNextRow(GameMessage* message) {
    Handle(message, [] { MoveSelection(1); });
}
void MRVN_STDCALL mrvn::ControlsPreviousRow(GameMessage* message) {
    Handle(message, [] { MoveSelection(-1); });
}
void MRVN_STDCALL mrvn::ControlsPrimaryColumn(GameMessage* message) {
    Handle(message, [] { SelectColumn(kPrimarySlot); });
}
void MRVN_STDCALL mrvn::ControlsSecondaryColumn(GameMessage* message) {
    Handle(message, [] { SelectColumn(kSecondarySlot); });
}

void MRVN_STDCALL mrvn::ControlsStartCapture(GameMessage* message) {
    Handle(message, [message] {
        Latched(message, [] {
            if (SelectedCommand() < 0) return;
            StartControlsCapture();
            PlayControlsSound(kControlsActSound);
        });
    });
}

void MRVN_STDCALL mrvn::ControlsUnbind(GameMessage* message) {
    Handle(message, [message] {
        Latched(message, [] {
            const int32_t command = SelectedCommand();
            if (command < 0) return;
            UnbindCurrentSlot(command);
            PlayControlsSound(kControlsActSound);
        });
    });
}

// Esc, Space and the wheel table's row: the latch, then the whole screen is cancelled.
void MRVN_STDCALL mrvn::ControlsCancel(GameMessage* message) {
    Handle(message, [message] {
        Latched(message, [] {
            CancelControlsScreen();
            PlayControlsSound(kControlsMoveSound);
        });
    });
}

void MRVN_STDCALL mrvn::ControlsPress(GameMessage* message) {
    Handle(message, [message] { PressControlsScreen(MouseX(message), MouseY(message)); });
}

void MRVN_STDCALL mrvn::ControlsRelease(GameMessage* message) {
    Handle(message, [message] { ClickControlsScreen(MouseX(message), MouseY(message)); });
}

// A press on the list ends the capture and goes on as a press there; a press
// elsewhere leaves the capture running.
void MRVN_STDCALL mrvn::ControlsCapturedPress(GameMessage* message) {
    Handle(message, [message] {
        const int32_t x = MouseX(message), y = MouseY(message);
        if (!InControlsRowsArea(CurrentControlsGeometry(), x, y)) return;
        EndCapture();
        PressControlsScreen(x, y);
    });
}

void MRVN_STDCALL mrvn::ControlsCapturedKeyDown(GameMessage* message) {
    Handle(message, [message] {
        if (!IsRepeat(message)) CapturedKey(message->key);
    });
}

// A key-up always carries the repeat bit, so only the latch decides.
void MRVN_STDCALL mrvn::ControlsCapturedKeyUp(GameMessage* message) {
    Handle(message, [message] {
        if (gControlsKeyLatch == 0)
            gControlsKeyLatch = 1;
        else
            CapturedKey(message->key);
    });
}

void MRVN_STDCALL mrvn::ControlsCapturedMiddleButton(GameMessage* message) {
    Handle(message, [] { AssignCapturedMouseKey(kMiddleButtonKey); });
}

void MRVN_STDCALL mrvn::ControlsCapturedExtraButton(GameMessage* message) {
    Handle(message, [message] {
        const uint32_t button = HighWord(message->key);
        if (button == 1) AssignCapturedMouseKey(kButton4Key);
        if (button == 2) AssignCapturedMouseKey(kButton5Key);
    });
}

// At least one notch (120 units) either way.
void MRVN_STDCALL mrvn::ControlsCapturedWheel(GameMessage* message) {
    Handle(message, [message] {
        const auto delta = static_cast<int16_t>(HighWord(message->key));
        if (delta >= 120) AssignCapturedMouseKey(kWheelUpKey);
        if (delta <= -120) AssignCapturedMouseKey(kWheelDownKey);
    });
}
