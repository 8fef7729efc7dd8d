// The host keeps its options in the system registry through four routines of
// its Storm module. The main patch table retargets the host's calls of those
// routines to the four functions here, which answer from gSettings instead and
// write the settings file after every change. Each keeps the argument list of
// the routine it stands in for, removes its own arguments (stdcall) and
// returns a 32-bit boolean; the key and flags arguments are ignored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The key-map form of a host value name: lower case, then every blank and
// full stop made an underscore ("Master Volume" -> "master_volume").
std::string NormaliseSettingName(std::string_view name);

// Reads of a name that is not a key leave the output alone and still report
// success, so the host keeps what it placed there. A null name or output is
// answered with 0. A text that does not fit the buffer with its terminator is
// refused (0, buffer untouched), as the registry itself refuses one.
// EmulatedRegLoadString, EmulatedRegLoadValue: declared from their rows in Bridges.table (HostEdges.h).

// Writes store the value as it is (limits apply at the next load) and save
// the file. A null name, or a null text, is answered with 0. After a settings
// file held at the start was read again, the host's write of a default it was
// handed while the file was held is no change (IsHostEchoOfHeldDefault):
// nothing is stored or saved. Reads tell the settings file that the host now
// holds the value (allocating nothing).
// EmulatedRegSaveString, EmulatedRegSaveValue: declared from their rows in Bridges.table (HostEdges.h).

}   // namespace mrvn
