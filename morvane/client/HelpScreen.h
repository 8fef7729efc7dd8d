// The mod's help screen, drawn every frame in place of the host's: pictures
// of items and panels with lines and boxes, the shortcut, stat, charm and
// recipe texts with their bullets and guide lines, and the border. Every
// element sits at a fixed position of the host's 800-pixel-high interface.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {

void MRVN_STDCALL DrawHelpScreen();

}   // namespace mrvn

// Entered from host code, nothing thrown (stdcall without values: not
// confirmed against the host). The host's own help screen is not drawn.
// DrawHelpScreen: declared from its row in Bridges.table (HostEdges.h).
