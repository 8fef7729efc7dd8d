// Server-side senders of the mod's messages, and the host handler the server
// runs on its own behalf.
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/shared/CustomMessages.h"

namespace mrvn {

namespace {
// Returned by InvokeServerPacket17Handler when any of its three pointers is null, instead of
// calling the host handler.
constexpr int32_t kHandlerMissingGameOrPlayer = 3;
}

// Each sender zero-fills its message, sets its id and fields, and hands the whole struct to the
// host; it returns false only for a null client. The int32 arguments here are cut to 16 bits, so
// 70000 arrives as 4464.
bool SendBuffTimerMsg(ClientRecord* client, int32_t stateId, int32_t skillId, int32_t skillLevel, int32_t valueA,
                      int32_t valueB, uint8_t timerType, uint32_t duration) {
    if (client == nullptr) return false;
    BuffTimerMsg message{};
    message.id = kBuffTimerMsgId;
    message.stateId = static_cast<uint16_t>(stateId);
    message.skillId = static_cast<uint16_t>(skillId);
    message.skillLevel = static_cast<uint16_t>(skillLevel);
    message.valueA = static_cast<uint16_t>(valueA);
    message.valueB = static_cast<uint16_t>(valueB);
    message.timerType = timerType;
    message.duration = duration;
    MrvnOut_D2GAME_SendPacketToClient(client, &message, sizeof message);
    return true;
}

bool SendAverageValueMsg(ClientRecord* client, int32_t value) {
    if (client == nullptr) return false;
    AverageValueMsg message{};
    message.id = kAverageValueMsgId;
    // The value keeps its full 32 bits, unlike the narrowed fields of the buff-timer message.
    message.value = value;
    MrvnOut_D2GAME_SendPacketToClient(client, &message, sizeof message);
    return true;
}

bool SendPlayerSlotValueMsg(ClientRecord* client, uint16_t slot, uint8_t value) {
    if (client == nullptr) return false;
    PlayerSlotValueMsg message{};
    message.id = kPlayerSlotValueMsgId;
    message.slot = slot;
    message.value = value;
    MrvnOut_D2GAME_SendPacketToClient(client, &message, sizeof message);
    return true;
}

bool SendPlayerValueMsg(ClientRecord* client, uint8_t subtype, uint32_t value) {
    if (client == nullptr) return false;
    PlayerValueMsg message{};
    message.id = kPlayerValueMsgId;
    message.subtype = subtype;
    message.value = value;
    MrvnOut_D2GAME_SendPacketToClient(client, &message, sizeof message);
    return true;
}

int32_t InvokeServerPacket17Handler(GameInstance* game, Unit* player, const DropCursorItemRequest* request) {
    if (game == nullptr || player == nullptr || request == nullptr) return kHandlerMissingGameOrPlayer;
    // Passes the request's raw bytes with the full struct size and returns the host handler's
    // result unchanged.
    return D2GAME_OffCF380(game, player, request->bytes, sizeof(DropCursorItemRequest));
}

}   // namespace mrvn
