// Own data that the main patch table points host code at: the timed-event
// handler table T, the level-type buffer L and the input-message tables A-D
// of the controls screen and the in-game menu.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/records/Forward.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

enum OwnData : uint8_t {
    kTimedEventHandlerTable,   // T
    kLevelTypeBuffer,          // L
    kControlsScreenTable,      // A
    kMenuTable,                // B, directly after A
    kCaptureKeyTable,          // C
    kCaptureButtonTable,       // D, directly after C
};

// A row of the host's message-handler tables.
struct MessageHandlerRecord {
    uint32_t type;      // kWindowMessage or kVirtualKey
    uint32_t code;      // window message or virtual-key code
    uint32_t handler;   // own handler, host calling convention
};
static_assert(sizeof(MessageHandlerRecord) == 12);
static_assert(offsetof(MessageHandlerRecord, code) == 4);
static_assert(offsetof(MessageHandlerRecord, handler) == 8);
inline constexpr uint32_t kWindowMessage = 0;
inline constexpr uint32_t kVirtualKey = 3;

// A and B, and C and D, are read by the host as runs that continue into each other.
struct ControlsScreenTables {
    MessageHandlerRecord screen[14];   // A
    MessageHandlerRecord menu[8];      // B
};
static_assert(offsetof(ControlsScreenTables, menu) == 14 * sizeof(MessageHandlerRecord));
struct CaptureTables {
    MessageHandlerRecord keys[5];      // C
    MessageHandlerRecord buttons[3];   // D
};
static_assert(offsetof(CaptureTables, buttons) == 5 * sizeof(MessageHandlerRecord));

// The own handlers of table B (the options menu's keys and mouse buttons),
// defined by the client's options menu. The host calls them with its message
// record, stdcall (not confirmed against the host); each ends the message.
union GameMessage;
}   // namespace mrvn
extern "C" {
void MRVN_STDCALL OptionsMenuButtonDown(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL OptionsMenuButtonUp(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL OptionsMenuDown(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL OptionsMenuUp(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL OptionsMenuLeft(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL OptionsMenuRight(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL OptionsMenuEnter(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL OptionsMenuEsc(mrvn::GameMessage* message) noexcept;
}

// Handlers of the screen (A) and capture (C, D) tables, defined by the
// client's Controls screen; stdcall with the host's message record (not
// confirmed against the host). Each ends the message, except that while the
// host's D2CLIENT_Off11C3A4 is set each only clears +0x18.
extern "C" {
void MRVN_STDCALL ControlsNextRow(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsPreviousRow(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsPrimaryColumn(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsSecondaryColumn(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsStartCapture(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsUnbind(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsCapturedKeyDown(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsCapturedKeyUp(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsCapturedMiddleButton(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsCapturedExtraButton(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsCapturedWheel(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsCancel(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsPress(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsRelease(mrvn::GameMessage* message) noexcept;
void MRVN_STDCALL ControlsCapturedPress(mrvn::GameMessage* message) noexcept;
}
namespace mrvn {

// Entry 3 of table T, defined by the item rules: the item's timed event of
// kind 3 (recharge). The host calls it with the game and the item; stdcall,
// as the timed-event callbacks (not confirmed against the host).
}   // namespace mrvn
extern "C" int32_t MRVN_STDCALL ItemTimedEventHandler(mrvn::GameInstance* game, mrvn::Unit* item) noexcept;
namespace mrvn {

inline constexpr int kTimedEventTypes = 16;
inline constexpr size_t kLevelTypeBufferSize = 1020;

extern uint32_t TimedEventHandlerTable[kTimedEventTypes];
extern uint8_t gLevelTypeBuffer[kLevelTypeBufferSize];
extern ControlsScreenTables gControlsScreenTables;
extern CaptureTables gCaptureTables;

// Fills the entries of table T from their rows (host routines through their
// accessors, so after the modules are loaded); an entry whose row yields
// nothing keeps what it holds.
void PrepareOwnPatchData();

uintptr_t OwnDataAddress(OwnData data);
// Whether host code may be pointed at the data: every handler the host can
// call through it is set.
bool OwnDataReady(OwnData data);

}   // namespace mrvn
