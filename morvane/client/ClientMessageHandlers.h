// The client's handlers of the server's messages, and the installer that puts
// them into the client's handler table and writes both message size tables.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"   // the handlers, declared from their rows

namespace mrvn {

// Writes the client's handler table and both message size tables; returns 1.
int InstallCustomPackets();

// The handlers (HandleServerMsg22, HandleStashPageMsg, HandlePlayerValueMsg,
// HandleItemGridPlaceMsg, HandleUnitStatsMsg, HandleAverageValueMsg,
// HandleBuffTimerMsg, HandlePlayerSlotValueMsg, HandleWeaponSwapMsg,
// HandleServerMsg9C, HandleUnitEffectMsg, HandleBuffValueMsg: the message in
// ecx, the result ignored) are declared from their entry rows in
// Bridges.table (HostEdges.h); the handler table holds their edges, which log
// a handler that throws by name and drop its message.

}   // namespace mrvn
