// The installer of the mod's messages: the client's handler table (12-byte
// entries {handler, size, third word}; only the first two are written) and
// the size tables of both directions in the host's network module, one row
// per message, written in row order.
#include <cstdio>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/ProtectedWrite.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/skills/MessageHandlers.h"

namespace mrvn {

namespace {

using ClientHandler = void MRVN_FASTCALL (*)(const uint8_t*) noexcept;

constexpr uint32_t kHandlerEntryBytes = 12;
constexpr uint32_t kSizeEntryBytes = 4;
constexpr uint32_t kHostSizeKept = 0;   // the handler only: the host's size stays

struct ServerMessageRow {
    uint8_t id;
    ClientHandler handler;
    uint32_t size;
};

constexpr ServerMessageRow kServerMessages[] = {
    {kServerMsg22Id, &HandleServerMsg22, kServerMsg22Size},
    {kUnitStatsMsgId, &HandleUnitStatsMsg, sizeof(UnitStatsMsg)},
    {kStashPageMsgId, &HandleStashPageMsg, sizeof(StashPageMsg)},
    {kPlayerValueMsgId, &HandlePlayerValueMsg, sizeof(PlayerValueMsg)},
    {kItemGridPlaceMsgId, &HandleItemGridPlaceMsg, sizeof(ItemGridPlaceMsg)},
    {kAverageValueMsgId, &HandleAverageValueMsg, sizeof(AverageValueMsg)},
    {kBuffTimerMsgId, &HandleBuffTimerMsg, sizeof(BuffTimerMsg)},
    {kPlayerSlotValueMsgId, &HandlePlayerSlotValueMsg, sizeof(PlayerSlotValueMsg)},
    {kWeaponSwapMsgId, &HandleWeaponSwapMsg, kWeaponSwapMsgSize},
    {kServerMsg9CId, &HandleServerMsg9C, kHostSizeKept},
    {kUnitEffectMsgId, &HandleUnitEffectMsg, sizeof(UnitEffectMsg)},
    {kBuffValueMsgId, &HandleBuffValueMsg, sizeof(BuffValueMsg)},
};

struct ClientMessageRow {
    uint8_t id;
    uint32_t size;
};

// The server keeps its own handlers of 0x2B, 0x55, 0x5A and 0x5B; 0x2E keeps
// the host's layout.
constexpr ClientMessageRow kClientMessages[] = {
    {kSplitStackRequestId, sizeof(SplitStackRequest)},
    {kStashTabRequestId, sizeof(StashTabRequest)},
    {kNpcInteractRequestId, sizeof(NpcInteractRequest)},
    {kStashPageAckId, sizeof(StashPageAck)},
    {kRateWarningId, sizeof(RateWarning)},
    {kPlayerOptionRequestId, sizeof(PlayerOptionRequest)},
    {kClientMsg2EId, kClientMsg2ESize},
    {kClientValueNoticeId, sizeof(ClientValueNotice)},
    {kSkillPointRequestId, sizeof(SkillPointRequest)},
};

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
        WriteWord(clientSizes + row.id * kSizeEntryBytes, row.size, "client-to-server size", row.id);
    return 1;
}

}   // namespace mrvn
