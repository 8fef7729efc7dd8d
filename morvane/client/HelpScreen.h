// The mod's help screen, drawn every frame in place of the host's: pictures
// of items and panels with lines and boxes, the shortcut, stat, charm and
// recipe texts with their bullets and guide lines, and the border. Every
// element sits at a fixed position of the host's 800-pixel-high interface.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// DrawHelpScreen: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through its edge, which catches what it throws (stdcall without values: not
// confirmed against the host). The host's own help screen is not drawn.
// DrawHelpScreen: declared from its row in Bridges.table (HostEdges.h).
