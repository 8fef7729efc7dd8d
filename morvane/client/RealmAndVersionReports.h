// Two answers the client gives the host about its surroundings: the realm
// list, which holds exactly one realm, the mod's; and the system version,
// reported as 5.1 build 2600 on every system so the host takes the same paths.
#pragma once
#include <cstdint>
#include <string>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The realm list's one entry, comma-separated: "1002,01," (format, selected
// entry), the realm server's address, ",1,Morvane," and the list end ",".
std::string RealmListText();

// With a buffer and `wantData` non-zero: the text with ",," appended and its
// terminating zero, every comma turned into a NUL (the text's length + 3
// bytes). Otherwise the text's length (without the ",,") through `length`
// when there is one. Always 1.
uint32_t BuildRealmListEntry(char* buffer, uint32_t wantData, uint32_t* length);

// The system's answer into the host's OSVERSIONINFOA with version 5.1 build
// 2600 written over it when the call succeeded; its result, failure included.
// ReportFixedOsVersion: declared from its row in Bridges.table (HostEdges.h).

}   // namespace mrvn

// Entered from host code through their edges, which catch what they throw; stdcall, removing their values.
// The realm entry's first three values are not read.
// BuildRealmListEntry, ReportFixedOsVersion: declared from their rows in Bridges.table (HostEdges.h).
