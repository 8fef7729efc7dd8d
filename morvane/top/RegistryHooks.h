// The four functions the host's registry calls reach once the main patch
// table has retargeted them (from its client, launcher, multiplayer, sound,
// graphics and Fog modules): each keeps the argument list of the Storm routine
// it stands in for, removes its own arguments (stdcall) and returns a 32-bit
// boolean. They are wiring over core's answers (morvane/core/RegistryEmulation.h),
// which take only the name and the value; the key and flags are ignored.
// Here, at the top, because their declarations are generated into the binding
// (core stays below the binding).
#pragma once
#include "morvane/binding/HostEdges.h"

// EmulatedRegLoadString, EmulatedRegLoadValue, EmulatedRegSaveString,
// EmulatedRegSaveValue: declared from their rows in Bridges.table (HostEdges.h).
