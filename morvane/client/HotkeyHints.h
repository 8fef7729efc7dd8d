// Texts on host buttons followed by the keys bound to their command:
// " (key)" per bound key, primary first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr size_t kHotkeyHintLength = 200;   // characters, the end included

// The host string `stringId` and the command's keys into `out`, cut to fit.
void FormatHotkeyHint(int32_t stringId, int32_t command, char16_t (&out)[kHotkeyHintLength]);

}   // namespace mrvn

// Retargeted host calls. The two that draw are stdcall without arguments;
// FormatHotkeyHintCommand88 replaces a call of the host's string look-up and
// takes its string index the same way, in ecx (none confirmed against the host).
extern "C" {
// DrawHotkeyHintCommand6, DrawHotkeyHintCommand35: declared from their rows in Bridges.table (HostEdges.h).
// Returns a static buffer that the next call overwrites.
// FormatHotkeyHintCommand88: declared from its row in Bridges.table (HostEdges.h).
}
