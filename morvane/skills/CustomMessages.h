// The mod's own messages between client and server (layouts byte for byte),
// and the server-side senders that the rules call.
#pragma once
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

inline constexpr uint8_t kBuffTimerMsgId = 0x83;
inline constexpr uint8_t kTimerTypeTimedState = 1;

// Server to client, 16 bytes: a timer for a state on the player. Timed states
// (type 1) carry 0 in A and B and the frames left; other types stat values.
#define MRVN_BUFF_TIMER_MSG_ROWS(X)  \
    X(id, 0x00, uint8_t)             \
    X(stateId, 0x01, uint16_t)       \
    X(skillId, 0x03, uint16_t)       \
    X(skillLevel, 0x05, uint16_t)    \
    X(valueA, 0x07, uint16_t)        \
    X(valueB, 0x09, uint16_t)        \
    X(timerType, 0x0B, uint8_t)      \
    X(duration, 0x0C, uint32_t)
MRVN_HOST_RECORD(BuffTimerMsg, 16, MRVN_BUFF_TIMER_MSG_ROWS)

// The host's client message 0x17 (drop the item on the cursor), 5 bytes; the
// server only ever hands it to the host's own handler.
inline constexpr uint8_t kDropCursorItemRequestId = 0x17;
#define MRVN_DROP_CURSOR_ITEM_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)                      \
    X(itemId, 0x01, uint32_t)
MRVN_HOST_RECORD(DropCursorItemRequest, 5, MRVN_DROP_CURSOR_ITEM_REQUEST_ROWS)

// Sends the timer to a client; false when there is no client.
bool SendBuffTimerMsg(ClientRecord* client, int32_t stateId, int32_t skillId, int32_t skillLevel, int32_t valueA,
                      int32_t valueB, uint8_t timerType, uint32_t duration);

// Runs the host's server handler of client message 0x17 as if the player had
// sent the request; its result, or 3 (the host's "no game or player") for a
// null game, player or request.
int32_t InvokeServerPacket17Handler(GameInstance* game, Unit* player, const DropCursorItemRequest* request);

}  // namespace mrvn
