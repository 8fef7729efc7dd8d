// Key presses in the game window reach the command table through handlers
// of the host's in-game message table; the host's reads of two commands'
// keys are answered from the binding table.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecord.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The host's window-message record, as its message handlers get it.
// A mouse message holds the pointer's position where a key message holds its flags.
#define MRVN_GAME_MESSAGE_ROWS(X) \
    X(key, 0x08, uint32_t)        \
    X(flags, 0x0C, uint32_t)      \
    X(mouseX, 0x0C, uint16_t)     \
    X(mouseY, 0x0E, uint16_t)     \
    X(handled, 0x18, int32_t)     \
    X(result, 0x1C, int32_t)
MRVN_HOST_VIEW(GameMessage, MRVN_GAME_MESSAGE_ROWS)

inline constexpr uint32_t kKeyRepeatFlag = 1u << 30;   // the key was already down
inline constexpr int32_t kHoldCommand = 36;
inline constexpr int32_t kCommand38 = 38;
inline constexpr int32_t kCommand7 = 7;

}   // namespace mrvn

// Entered from host code: handler words of the host's in-game message table
// and patched calls. stdcall with the record, as the host routine that
// FilterCommand7Key stands in front of (not confirmed against the host).
extern "C" {
// DispatchCommandKeyDown, DispatchCommandKeyUp: declared from their rows in Bridges.table (HostEdges.h).
// Drops keyboard keys bound to command 7; hands every other message to the host.
// FilterCommand7Key: declared from its row in Bridges.table (HostEdges.h).

// Retargeted host calls, stdcall without arguments (not confirmed against the host).
// The host's hold flag: 1 while a key of command 36 is down.
// UpdateHoldCommandState: declared from its row in Bridges.table (HostEdges.h).
// Command 38's keyboard keys into the two host variables that hold them.
// CopyCommand38Keys: declared from its row in Bridges.table (HostEdges.h).
}
