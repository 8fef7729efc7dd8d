// The mod's own messages between client and server, byte for byte: every
// layout it adds or enlarges, the host messages whose handlers it replaces,
// and the server-side senders that the rules call. Fields are packed and
// little-endian; offsets count from the id byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/records/HostRecords.h"

namespace mrvn {

// ---- server to client -----------------------------------------------------------

inline constexpr uint8_t kServerMsg22Id = 0x22;   // the host's, handler replaced
inline constexpr uint8_t kStashPageMsgId = 0x2D;
inline constexpr uint8_t kPlayerValueMsgId = 0x2E;
inline constexpr uint8_t kItemGridPlaceMsgId = 0x2F;
inline constexpr uint8_t kUnitStatsMsgId = 0x55;
inline constexpr uint8_t kAverageValueMsgId = 0x66;
inline constexpr uint8_t kBuffTimerMsgId = 0x83;
inline constexpr uint8_t kPlayerSlotValueMsgId = 0x84;
inline constexpr uint8_t kWeaponSwapMsgId = 0x97;   // the host's, 1 byte
inline constexpr uint8_t kServerMsg9CId = 0x9C;     // the host's, size kept
inline constexpr uint8_t kUnitEffectMsgId = 0xA5;
inline constexpr uint8_t kBuffValueMsgId = 0xA9;   // the host's end-of-state message

inline constexpr uint32_t kServerMsg22Size = 12;
inline constexpr uint32_t kWeaponSwapMsgSize = 1;

inline constexpr uint8_t kTimedStateTimerType = 1;

// The page is 1-based (1..kStashPages).
#define MRVN_STASH_PAGE_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)            \
    X(page, 0x01, uint32_t)
MRVN_HOST_RECORD(StashPageMsg, 5, MRVN_STASH_PAGE_MSG_ROWS)

inline constexpr uint8_t kPlayerValueSubtypeCount = 4;
inline constexpr uint8_t kPlayerValueCorruptedZone = 1;
#define MRVN_PLAYER_VALUE_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)              \
    X(subtype, 0x01, uint8_t)         \
    X(value, 0x02, uint32_t)          \
    X(zero, 0x06, HostArray<uint8_t, 12>)
MRVN_HOST_RECORD(PlayerValueMsg, 18, MRVN_PLAYER_VALUE_MSG_ROWS)

#define MRVN_ITEM_GRID_PLACE_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)                 \
    X(itemId, 0x01, uint32_t)            \
    X(x, 0x05, uint8_t)                  \
    X(y, 0x06, uint8_t)                  \
    X(clear, 0x07, uint8_t)
MRVN_HOST_RECORD(ItemGridPlaceMsg, 8, MRVN_ITEM_GRID_PLACE_MSG_ROWS)

inline constexpr uint16_t kUnitStatsEntries = 24;
#define MRVN_UNIT_STATS_MSG_ROWS(X)                           \
    X(id, 0x00, uint8_t)                                      \
    X(unitId, 0x01, uint32_t)                                 \
    X(unitType, 0x05, uint32_t)                               \
    X(entries, 0x09, HostArray<StatEntry, kUnitStatsEntries>) \
    X(entryCount, 0xC9, uint16_t)                             \
    X(areaId, 0xCB, uint16_t)                                 \
    X(typeByte, 0xCD, uint8_t)                                \
    X(classId, 0xCE, uint32_t)
MRVN_HOST_RECORD(UnitStatsMsg, 210, MRVN_UNIT_STATS_MSG_ROWS)

#define MRVN_AVERAGE_VALUE_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)               \
    X(value, 0x01, int32_t)
MRVN_HOST_RECORD(AverageValueMsg, 5, MRVN_AVERAGE_VALUE_MSG_ROWS)

// A timer for a state on the player. Timed states (type 1) carry 0 in A and B
// and the frames left; other types carry stat values.
#define MRVN_BUFF_TIMER_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)            \
    X(stateId, 0x01, uint16_t)      \
    X(skillId, 0x03, uint16_t)      \
    X(skillLevel, 0x05, uint16_t)   \
    X(valueA, 0x07, uint16_t)       \
    X(valueB, 0x09, uint16_t)       \
    X(timerType, 0x0B, uint8_t)     \
    X(duration, 0x0C, uint32_t)
MRVN_HOST_RECORD(BuffTimerMsg, 16, MRVN_BUFF_TIMER_MSG_ROWS)

// Slot 0xFFFF is the main slot (player data mainSlotFlag); 0..32 index skillSlotFlags.
#define MRVN_PLAYER_SLOT_VALUE_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)                   \
    X(slot, 0x01, uint16_t)                \
    X(value, 0x03, uint8_t)
MRVN_HOST_RECORD(PlayerSlotValueMsg, 4, MRVN_PLAYER_SLOT_VALUE_MSG_ROWS)

#define MRVN_UNIT_EFFECT_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)             \
    X(unitType, 0x01, uint8_t)       \
    X(unitId, 0x02, uint32_t)        \
    X(skillId, 0x06, uint16_t)
MRVN_HOST_RECORD(UnitEffectMsg, 8, MRVN_UNIT_EFFECT_MSG_ROWS)

#define MRVN_BUFF_VALUE_MSG_ROWS(X) \
    X(id, 0x00, uint8_t)            \
    X(unitType, 0x01, uint8_t)      \
    X(unitId, 0x02, uint32_t)       \
    X(stateId, 0x06, uint8_t)
MRVN_HOST_RECORD(BuffValueMsg, 7, MRVN_BUFF_VALUE_MSG_ROWS)

// ---- client to server -------------------------------------------------------------

inline constexpr uint8_t kChatLineId = 0x15;   // the host's, handler replaced
inline constexpr uint8_t kSplitStackRequestId = 0x22;
inline constexpr uint8_t kClientValueNoticeId = 0x2B;
inline constexpr uint8_t kClientMsg2EId = 0x2E;   // the host's, handler replaced
inline constexpr uint8_t kStatPointRequestId = 0x3A;
inline constexpr uint8_t kSkillPointRequestId = 0x3B;
inline constexpr uint8_t kStashTabRequestId = 0x55;
inline constexpr uint8_t kNpcInteractRequestId = 0x57;
inline constexpr uint8_t kStashPageAckId = 0x5A;
inline constexpr uint8_t kRateWarningId = 0x5B;
inline constexpr uint8_t kPlayerOptionRequestId = 0x5C;

inline constexpr uint32_t kClientMsg2ESize = 5;

// Pages: 0 inventory, 3 cube, 4 stash.
#define MRVN_SPLIT_STACK_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)                 \
    X(itemId, 0x01, uint32_t)            \
    X(x, 0x05, uint16_t)                 \
    X(y, 0x07, uint16_t)                 \
    X(page, 0x09, uint8_t)               \
    X(convert, 0x0A, uint8_t)
MRVN_HOST_RECORD(SplitStackRequest, 11, MRVN_SPLIT_STACK_REQUEST_ROWS)

// The host's 3-byte request with a count byte added; the host's own client
// still sends 3 bytes, which ask for one point.
inline constexpr uint32_t kHostSkillPointRequestSize = 3;
#define MRVN_SKILL_POINT_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)                 \
    X(skillId, 0x01, uint16_t)           \
    X(count, 0x03, uint8_t)
MRVN_HOST_RECORD(SkillPointRequest, 4, MRVN_SKILL_POINT_REQUEST_ROWS)

// The host's 3-byte request; the count is the high byte of its 16-bit stat field.
#define MRVN_STAT_POINT_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)                \
    X(statId, 0x01, uint8_t)            \
    X(count, 0x02, uint8_t)
MRVN_HOST_RECORD(StatPointRequest, 3, MRVN_STAT_POINT_REQUEST_ROWS)

#define MRVN_STASH_TAB_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)               \
    X(page, 0x01, uint8_t)
MRVN_HOST_RECORD(StashTabRequest, 2, MRVN_STASH_TAB_REQUEST_ROWS)

#define MRVN_NPC_INTERACT_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)                  \
    X(npcId, 0x01, uint32_t)
MRVN_HOST_RECORD(NpcInteractRequest, 5, MRVN_NPC_INTERACT_REQUEST_ROWS)

#define MRVN_STASH_PAGE_ACK_ROWS(X) X(id, 0x00, uint8_t)
MRVN_HOST_RECORD(StashPageAck, 1, MRVN_STASH_PAGE_ACK_ROWS)

#define MRVN_RATE_WARNING_ROWS(X) \
    X(id, 0x00, uint8_t)          \
    X(zero, 0x01, uint32_t)
MRVN_HOST_RECORD(RateWarning, 5, MRVN_RATE_WARNING_ROWS)

enum PlayerOptionKind : uint32_t {
    kPlayerOptionAuras = 0,
    kPlayerOptionDps = 1,
    kPlayerOptionEquipmentLock = 2,
};
// Every bit the client's six aura settings can set in the aura mask.
inline constexpr uint32_t kPlayerOptionAuraBits = 0x3FF;
#define MRVN_PLAYER_OPTION_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)                   \
    X(kind, 0x01, uint32_t)                \
    X(value, 0x05, uint32_t)
MRVN_HOST_RECORD(PlayerOptionRequest, 9, MRVN_PLAYER_OPTION_REQUEST_ROWS)

#define MRVN_CLIENT_VALUE_NOTICE_ROWS(X) \
    X(id, 0x00, uint8_t)                 \
    X(value, 0x01, uint32_t)
MRVN_HOST_RECORD(ClientValueNotice, 5, MRVN_CLIENT_VALUE_NOTICE_ROWS)

// The host's client message 0x17 (drop the item on the cursor), 5 bytes; the
// server only ever hands it to the host's own handler.
inline constexpr uint8_t kDropCursorItemRequestId = 0x17;
#define MRVN_DROP_CURSOR_ITEM_REQUEST_ROWS(X) \
    X(id, 0x00, uint8_t)                      \
    X(itemId, 0x01, uint32_t)
MRVN_HOST_RECORD(DropCursorItemRequest, 5, MRVN_DROP_CURSOR_ITEM_REQUEST_ROWS)

// ---- client to realm ----------------------------------------------------------------

// The host's create-game request (message 3 of the realm connection) with the
// game server and loot allocation added: 12 fixed bytes, then the name, the
// password and the description, each NUL-terminated.
inline constexpr uint8_t kCreateGameRequestId = 3;
#define MRVN_CREATE_GAME_REQUEST_HEAD_ROWS(X) \
    X(id, 0x00, uint8_t)                      \
    X(requestId, 0x01, uint16_t)              \
    X(difficulty, 0x03, uint32_t)             \
    X(options, 0x07, HostArray<uint8_t, 3>)   \
    X(gameServer, 0x0A, uint8_t)              \
    X(lootAllocation, 0x0B, uint8_t)
MRVN_HOST_RECORD(CreateGameRequestHead, 12, MRVN_CREATE_GAME_REQUEST_HEAD_ROWS)

// Each text is read up to this many bytes (the host's dialog fields are far
// shorter), so the 16-bit length of the request cannot wrap.
inline constexpr size_t kCreateGameTextLimit = 255;
inline constexpr size_t kCreateGameRequestMaxLength = sizeof(CreateGameRequestHead) + 3 * (kCreateGameTextLimit + 1);
static_assert(kCreateGameRequestMaxLength <= 0xFFFF);

// The decoded values of the create-game dialog and the two settings.
struct CreateGameFields {
    uint16_t requestId;
    uint32_t difficulty;
    uint8_t options[3];
    int32_t gameServer;   // the setting; 0 is sent as 1
    int32_t lootAllocation;
    const char* name;   // null reads as empty
    const char* password;
    const char* description;
};

// Writes the request into `out` (at least kCreateGameRequestMaxLength bytes)
// and returns its length, 15 + the three text lengths.
uint16_t BuildCreateGameRequest(const CreateGameFields& fields, uint8_t* out);

// ---- server-side senders ----------------------------------------------------------

// Sends the timer to a client; false when there is no client.
bool SendBuffTimerMsg(ClientRecord* client, int32_t stateId, int32_t skillId, int32_t skillLevel, int32_t valueA,
                      int32_t valueB, uint8_t timerType, uint32_t duration);
// Sends the damage meter's running average to a client; false when there is
// no client.
bool SendAverageValueMsg(ClientRecord* client, int32_t value);
// Sends a player slot's flag (slot 0xFFFF the main slot) to a client; false
// when there is no client.
bool SendPlayerSlotValueMsg(ClientRecord* client, uint16_t slot, uint8_t value);
// Sends one of the client's player values (subtype below
// kPlayerValueSubtypeCount) with twelve zero bytes; false when there is no client.
bool SendPlayerValueMsg(ClientRecord* client, uint8_t subtype, uint32_t value);

// Runs the host's server handler of client message 0x17 as if the player had
// sent the request; its result, or 3 (the host's "no game or player") for a
// null game, player or request.
int32_t InvokeServerPacket17Handler(GameInstance* game, Unit* player, const DropCursorItemRequest* request);

}   // namespace mrvn
