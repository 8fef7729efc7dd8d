// The Battle.net chat's home channel: "/home", "/homechannel" and
// "/defaultchannel" store a channel in the settings or join the stored one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The typed line is read at most this far.
inline constexpr size_t kTypedLineBytes = 256;
// A channel name of this many bytes or more is refused.
inline constexpr size_t kHomeChannelLimit = 32;

}   // namespace mrvn

// Stands in for the host's handling of a line typed in the chat (retargeted
// calls whose routine takes nothing; stdcall is not confirmed against the host):
// a home-channel command is handled here, any other line goes to the host.
// HandleHomeChannelCommand: declared from its row in Bridges.table (HostEdges.h).
