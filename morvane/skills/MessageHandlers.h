// The server's handlers of the client's messages, the rows of those messages
// (their sizes and handlers), and the game function table's path entry. The
// client's handlers and their installer: morvane/client/ClientMessageHandlers.h.
// Every handler is entered from host code through its row's edge, which catches what it throws.
#pragma once
#include <cstdint>

#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"
#include "morvane/shared/CustomMessages.h"

namespace mrvn {

// ---- server handlers: game and player in ecx, edx; message and size on the
// stack (removed). 1 handled, 0 refused or dropped (logged). The skill-point
// and 0x2E handlers stand for the host's own and answer its codes instead: 2
// refused, 3 no game or player. The NPC-interaction and player-option
// handlers answer 0 whatever they did.
// HandleSplitStackRequest, HandleClientMsg2E, HandleSkillPointRequest, HandleNpcInteractRequest,
// HandlePlayerOptionRequest: declared from their rows in Bridges.table (HostEdges.h).
// The chat line (message 0x15): the mod's chat commands answered (0), a
// sender without player data dropped (0), any other line handed to the
// host's chat handler with the same four values and its result returned.
// HandleChatCommand: declared from its row in Bridges.table (HostEdges.h).

// ---- the client-to-server messages, one row each, in id order: the id, the
// size the installer writes into the host's size table (kHostSizeKept: the
// host's stays), and the server's own handler, which the main patch table
// (morvane/top/PatchTable.cpp) puts over the host's handler entry. A message
// whose host handler stays is SIZED only. The rows are expanded where the
// handlers are declared: HANDLED(id, size, handler), SIZED(id, size).
inline constexpr uint32_t kHostSizeKept = 0;
#define MRVN_CLIENT_MESSAGES(HANDLED, SIZED)                                             \
    HANDLED(kChatLineId, kHostSizeKept, HandleChatCommand)                               \
    HANDLED(kSplitStackRequestId, sizeof(SplitStackRequest), HandleSplitStackRequest)    \
    SIZED(kClientValueNoticeId, sizeof(ClientValueNotice))                               \
    HANDLED(kClientMsg2EId, kClientMsg2ESize, HandleClientMsg2E)                         \
    HANDLED(kSkillPointRequestId, sizeof(SkillPointRequest), HandleSkillPointRequest)    \
    SIZED(kStashTabRequestId, sizeof(StashTabRequest))                                   \
    HANDLED(kNpcInteractRequestId, sizeof(NpcInteractRequest), HandleNpcInteractRequest) \
    SIZED(kStashPageAckId, sizeof(StashPageAck))                                         \
    SIZED(kRateWarningId, sizeof(RateWarning))                                           \
    HANDLED(kPlayerOptionRequestId, sizeof(PlayerOptionRequest), HandlePlayerOptionRequest)

// Entry 4 of the host's game function table (D2Game+0xFA3F8): (first value,
// unit) in ecx, edx, then (value, x, y) on the stack (removed). With a first
// value the unit's path gets the target (x, y) and the host's D2Game+0x78610
// runs with (unit, value, first value).
void MRVN_FASTCALL SetPathTargetAndForward(void* first, Unit* unit, int32_t value, int32_t x, int32_t y);

}   // namespace mrvn
