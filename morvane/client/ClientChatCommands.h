// The chat commands the client answers itself, without sending them to the
// server: ".savepath", ".savehotkeys" and ".loadhotkeys".
#pragma once
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The host's record of a typed chat line: its narrow text from byte 3 on.
inline constexpr uint32_t kChatRecordTextOffset = 3;

// Answers a command and returns true; false for any other text (and for a
// null record), which the caller hands to the host.
bool AnswerClientChatCommand(const uint8_t* record);

}   // namespace mrvn

// Entered through an inbound bridge where the host submits a typed chat line
// (the record in esi): a command is answered and consumed (0), anything else
// goes to the host's submit routine with the same record, whose result is
// passed back. The result is not confirmed to be read by the host. Nothing
// is thrown.
// HandleClientChatCommand: declared from its bridge row in morvane/binding/Bridges.h.
