// Own data that the main patch table points host code at: the timed-event
// handler table T, the level-type buffer L and the input-message tables A-D
// of the controls screen and the in-game menu. The data lives here, in the
// host's layouts; which own handlers fill it is the composition root's
// choice (morvane/top/OwnPatchData.cpp), handed in by FillOwnPatchData, so
// this layer names no function of the features.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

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

inline constexpr int kTimedEventTypes = 16;
inline constexpr size_t kLevelTypeBufferSize = 1020;

extern uint32_t TimedEventHandlerTable[kTimedEventTypes];
extern uint8_t gLevelTypeBuffer[kLevelTypeBufferSize];
extern ControlsScreenTables gControlsScreenTables;
extern CaptureTables gCaptureTables;

// An entry of table T: a host routine, or an own handler.
struct TimedEventHandlerRow {
    int type;                     // 0..kTimedEventTypes-1
    uintptr_t (*hostAddress)();   // a host routine, or null for an own handler
    uint32_t own;                 // an own handler's address, when hostAddress is null
};

// Fills table T from its rows (host routines through their accessors, so
// after the modules are loaded; an entry whose row yields nothing keeps what
// it holds) and tables A-D from their images. The rows are kept: table T is
// ready once each of their entries is set.
void FillOwnPatchData(std::span<const TimedEventHandlerRow> timedEvents, const ControlsScreenTables& screenAndMenu,
                      const CaptureTables& capture);

uintptr_t OwnDataAddress(OwnData data);
// Whether host code may be pointed at the data: every handler the host can
// call through it is set.
bool OwnDataReady(OwnData data);

}   // namespace mrvn
