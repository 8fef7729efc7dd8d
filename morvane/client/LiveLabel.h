// The launch screen's version label reads "MRVN LIVE".
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

inline constexpr char kLiveLabel[] = "MRVN LIVE";

// The host's formatter into the caller's buffer with the label as the format.
// FormatLiveLabel: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Replaces two calls of the host's formatter, whose callers remove the values
// they pushed (cdecl): only the buffer and its size are read, the format and
// whatever follows it are left to the caller. Nothing thrown.
// FormatLiveLabel: declared from its row in Bridges.table (HostEdges.h).
