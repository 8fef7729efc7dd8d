// The installer of the mod's messages: the client's handler table (12-byte
// entries {handler, size, third word}; only the first two are written) and
// the size tables of both directions in the host's network module, one row
// per message, written in row order. The server's handlers of the
// client-to-server messages are rows of the main patch table, derived from
// the same rows (MRVN_CLIENT_MESSAGES).
#include <cstdio>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/ProtectedWrite.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"

namespace mrvn {

namespace {

using ClientHandler = void MRVN_FASTCALL (*)(const uint8_t*) noexcept;

constexpr uint32_t kHandlerEntryBytes = 12;
constexpr uint32_t kSizeEntryBytes = 4;

struct ServerMessageRow {
    uint8_t id;
    ClientHandler handler;
    uint32_t size;
};

// Each handler through its entry row's edge: a message a handler fails on is
// logged by the handler's name and dropped.
constexpr ServerMessageRow kServerMessages[] = {
    {kServerMsg22Id, &MrvnEdge_HandleServerMsg22, kServerMsg22Size},
    {kUnitStatsMsgId, &MrvnEdge_HandleUnitStatsMsg, sizeof(UnitStatsMsg)},
    {kStashPageMsgId, &MrvnEdge_HandleStashPageMsg, sizeof(StashPageMsg)},
    {kPlayerValueMsgId, &MrvnEdge_HandlePlayerValueMsg, sizeof(PlayerValueMsg)},
    {kItemGridPlaceMsgId, &MrvnEdge_HandleItemGridPlaceMsg, sizeof(ItemGridPlaceMsg)},
    {kAverageValueMsgId, &MrvnEdge_HandleAverageValueMsg, sizeof(AverageValueMsg)},
    {kBuffTimerMsgId, &MrvnEdge_HandleBuffTimerMsg, sizeof(BuffTimerMsg)},
    {kPlayerSlotValueMsgId, &MrvnEdge_HandlePlayerSlotValueMsg, sizeof(PlayerSlotValueMsg)},
    {kWeaponSwapMsgId, &MrvnEdge_HandleWeaponSwapMsg, kWeaponSwapMsgSize},
    {kServerMsg9CId, &MrvnEdge_HandleServerMsg9C, kHostSizeKept},
    {kUnitEffectMsgId, &MrvnEdge_HandleUnitEffectMsg, sizeof(UnitEffectMsg)},
    {kBuffValueMsgId, &MrvnEdge_HandleBuffValueMsg, sizeof(BuffValueMsg)},
};

struct ClientMessageRow {
    uint8_t id;
    uint32_t size;
};

// The sizes of the client-to-server messages (MessageHandlers.h); 0x2E keeps
// the host's layout, the chat line the host's size.
#define MRVN_CLIENT_SIZE_ROW(id, size, ...) {id, size},
constexpr ClientMessageRow kClientMessages[] = {MRVN_CLIENT_MESSAGES(MRVN_CLIENT_SIZE_ROW, MRVN_CLIENT_SIZE_ROW)};
#undef MRVN_CLIENT_SIZE_ROW

void WriteWord(uintptr_t address, uint32_t value, const char* table, uint8_t id) {
    char what[64];
    std::snprintf(what, sizeof what, "%s of message 0x%02X", table, id);
    WriteProtectedWord(reinterpret_cast<void*>(address), value, what);
}

}   // namespace

int InstallCustomPackets() {
    const uintptr_t handlers = BoundAddress(acc::D2CLIENT_PacketHandlerTable);
    const uintptr_t serverSizes = BoundAddress(acc::D2NET_ServerPacketSizeTable);
    const uintptr_t clientSizes = BoundAddress(acc::D2NET_ClientPacketSizeTable);

    for (const ServerMessageRow& row : kServerMessages) {
        const uintptr_t entry = handlers + row.id * kHandlerEntryBytes;
        WriteWord(entry, HostWord(reinterpret_cast<const void*>(row.handler)), "client handler", row.id);
        if (row.size == kHostSizeKept) continue;
        WriteWord(entry + 4, row.size, "client handler size", row.id);
        WriteWord(serverSizes + row.id * kSizeEntryBytes, row.size, "server-to-client size", row.id);
    }
    for (const ClientMessageRow& row : kClientMessages)
        if (row.size != kHostSizeKept)
            WriteWord(clientSizes + row.id * kSizeEntryBytes, row.size, "client-to-server size", row.id);
    return 1;
}

}   // namespace mrvn
