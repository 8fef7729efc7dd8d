// Senders of the host's own server-to-client messages, to one player or to
// every player slot of a game. Each buffer lives for one send.
#include <cstring>
#include <memory>
#include <new>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

constexpr uint8_t kChatMessage = 0x26;
constexpr uint8_t kActMessage = 0x53;
constexpr uint8_t kUnitSoundMessage = 0x2C;
// The type byte sent is type + 0xF0, kept to 8 bits; type 1, for example, gives 0xF1.
constexpr int32_t kUnitTypeLimit = 240;

// A message buffer, or null when it cannot be had (nothing is sent then).
std::unique_ptr<uint8_t[]> NewBuffer(size_t size) {
    // nothrow new yields null on allocation failure instead of throwing, and callers test for
    // that.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

void Send(ClientRecord* client, const uint8_t* bytes, size_t size) {
    MrvnOut_D2GAME_SendPacketToClient(client, bytes, static_cast<uint32_t>(size));
}

bool IsHiddenDead(Unit* player) {
    // Players who are dead and carry the hidden-dead state get no chat.
    return player->mode == kPlayerModeDead && D2COMMON_GetUnitState(player, kStateHiddenDead) != 0;
}

ClientRecord* ClientOf(Unit* unit) {
    PlayerData* data = PlayerDataOf(unit);
    return data == nullptr ? nullptr : data->client;
}

void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

}   // namespace

bool SendChatMessageToPlayer(const char* text, Unit* player, uint8_t colour) {
    PlayerData* data = PlayerDataOf(player);
    if (data == nullptr || text == nullptr || IsHiddenDead(player)) return false;
    ClientRecord* client = data->client;
    // Only clients that are in game or entering receive chat.
    if (client == nullptr || (client->state != kClientStateInGame && client->state != kClientStateEntering))
        return false;
    // The name field holds at most 16 bytes; one without its NUL ends there.
    const size_t nameLength = strnlen(data->name, kPlayerNameBytes);
    const size_t textLength = std::strlen(text);
    // There are 10 header bytes plus the name, a NUL, the text and its NUL. For example, name
    // "Ann" and text "hi" give 12 + 3 + 2 = 17 bytes.
    const size_t size = 12 + nameLength + textLength;
    auto buffer = NewBuffer(size);
    if (!buffer) return false;
    uint8_t* at = buffer.get();
    *at++ = kChatMessage;
    *at++ = 4;
    *at++ = 0;
    *at++ = 2;
    Put32(at, 0);
    at += 4;
    *at++ = colour;
    *at++ = 0x36;
    std::memcpy(at, data->name, nameLength);
    at += nameLength;
    *at++ = 0;
    // Also copies the text's terminating NUL, which fills the last byte of the buffer.
    std::memcpy(at, text, textLength + 1);
    Send(client, buffer.get(), size);
    return true;
}

int32_t BroadcastChatMessage(GameInstance* game, const char* text, uint8_t colour) {
    if (game == nullptr) return 0;
    int32_t handed = 0;
    // Counts every player with player data who is not hidden-dead, even if the send then fails for
    // lack of a client, a wrong client state or no buffer.
    for (Unit* player : game->playerSlots) {
        if (PlayerDataOf(player) == nullptr || IsHiddenDead(player)) continue;
        SendChatMessageToPlayer(text, player, colour);
        ++handed;
    }
    return handed;
}

int32_t SendMessage83(GameInstance* game, int32_t actIndex, bool on) {
    if (game == nullptr) return 0;
    // Layout: message id, act index as 4 bytes, the value 5 as 4 bytes, then 1 or 0 for on.
    uint8_t message[10];
    message[0] = kActMessage;
    Put32(message + 1, static_cast<uint32_t>(actIndex));
    Put32(message + 5, 5);
    message[9] = on ? 1 : 0;
    // An act index outside the game's acts names no act: nothing to prepare.
    void* act = actIndex >= 0 && actIndex < kGameActs ? game->acts[actIndex] : nullptr;
    // The act's data pointer is read from offset 0x04 of the act.
    void* actData = act == nullptr ? nullptr : *reinterpret_cast<void**>(static_cast<uint8_t*>(act) + 0x04);
    auto buffer = NewBuffer(sizeof message);
    int32_t sent = 0;
    for (Unit* player : game->playerSlots) {
        ClientRecord* client = ClientOf(player);
        if (client == nullptr || client->state != kClientStateInGame) continue;
        // The open flag at offset 0x30 is re-read for each in-game client. With no in-game client
        // the act is neither opened nor closed.
        if (actData != nullptr) {
            const bool open = *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(actData) + 0x30) != 0;
            if (on && !open) HostCall<void MRVN_STDCALL(void*)>(D2COMMON_Ord10337)(actData);
            if (!on && open) HostCall<void MRVN_STDCALL(void*)>(D2COMMON_Ord10895)(actData);
        }
        // Without a buffer the act is still opened or closed, but nothing is sent and nothing is
        // counted.
        if (!buffer) continue;
        std::memcpy(buffer.get(), message, sizeof message);
        Send(client, buffer.get(), sizeof message);
        ++sent;
    }
    return sent;
}

bool SendUnitSound(ClientRecord* client, int16_t soundId, Unit* unit) {
    if (client == nullptr || client->state != kClientStateInGame || unit == nullptr) return false;
    if (unit->type < 0 || unit->type >= kUnitTypeLimit) return false;
    // Sent on a block, once per hit at most: a fixed message on the stack
    // (every sender here frees its buffer once the host's send returns).
    uint8_t message[8];
    message[0] = kUnitSoundMessage;
    message[1] = static_cast<uint8_t>(unit->type + 0xF0);
    Put32(&message[2], static_cast<uint32_t>(unit->unitId));
    std::memcpy(&message[6], &soundId, 2);
    Send(client, message, sizeof message);
    return true;
}

void PlaySoundToPlayers(GameInstance* game, int16_t soundId, Unit* unit, int32_t level) {
    if (game == nullptr) return;
    for (Unit* player : game->playerSlots) {
        ClientRecord* client = ClientOf(player);
        if (client == nullptr) continue;
        // A level of 0 or below sends to every player with a client. A positive level sends only
        // to players whose level id equals it.
        if (level > 0 && UnitLevelId(player) != level) continue;
        // With no unit given, each player is the source of its own sound.
        SendUnitSound(client, soundId, unit != nullptr ? unit : player);
    }
}

int32_t BroadcastUnitToClients(Unit* unit, GameInstance* game) {
    if (game == nullptr) return 0;
    using Broadcast = void MRVN_FASTCALL(Unit*, GameInstance*, GameInstance*, Unit*, ClientRecord*);
    int32_t count = 0;
    for (Unit* player : game->playerSlots) {
        ClientRecord* client = ClientOf(player);
        if (client == nullptr || client->state != kClientStateInGame) continue;
        // The host routine takes the unit twice and the game twice. The count is the number of
        // in-game clients reached.
        HostCall<Broadcast>(D2GAME_Off7B0A0)(unit, game, game, unit, client);
        ++count;
    }
    return count;
}

}   // namespace mrvn
