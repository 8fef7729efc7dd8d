// The client's senders of the mod's requests: the stat and skill buttons
// (Shift and Ctrl spend several points at once) and the create-game request.
#include "morvane/skills/ClientSenders.h"

#include <algorithm>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/Settings.h"
#include "morvane/core/ids/StatIds.h"
#include "platform/Platform.h"

namespace mrvn {

namespace {

// Windows virtual-key codes for Shift and Control.
constexpr int kVirtualKeyShift = 0x10;
constexpr int kVirtualKeyControl = 0x11;
// Most points one message spends when both keys are held; the count field is a single byte.
constexpr int32_t kStatPointsPerMessage = 99;
constexpr int32_t kStatPointsWithShift = 19;
constexpr int32_t kStatPointsWithControl = 4;
constexpr int32_t kSkillPointsWithShift = 20;
constexpr int32_t kSkillPointsWithControl = 5;

// With no player unit this answers 0, which makes both button senders send the plain request.
int32_t LocalPlayerStat(int32_t stat) {
    Unit* player = D2CLIENT_GetPlayerUnit();
    return player != nullptr ? D2COMMON_GetUnitStat(player, stat, 0) : 0;
}

// A negative key state means the key is down.
bool Held(int virtualKey) { return plat::GetKeyState(virtualKey) < 0; }

uint32_t Send(uint8_t* message, uint32_t length) { return MrvnOut_D2CLIENT_SendPacket(message, length); }

}   // namespace

uint16_t SendCreateGameRequest(const CreateGameFields& dialog) {
    // The dialog's values are copied so the caller's record is untouched; the server and loot
    // choices come from settings, not from the dialog.
    CreateGameFields fields = dialog;
    fields.gameServer = gSettings.bnet.selected_game_server.value;
    fields.lootAllocation = gSettings.bnet.loot_alloc.value;
    uint8_t request[kCreateGameRequestMaxLength];
    const uint16_t length = BuildCreateGameRequest(fields, request);
    *CellTarget<uint32_t>(D2MCPCLIENT_CurrentRequestId) = fields.requestId;
    *CellTarget<uint32_t>(D2MCPCLIENT_OffB1C8) = 0;
    *CellTarget<uint32_t>(D2MCPCLIENT_OffAED8) = 0;
    // The request id and two cleared cells are written before the send, so they are set before the
    // realm request goes out.
    FOG_SendRealmRequest(fields.requestId, *CellTarget<void*>(D2MCPCLIENT_RealmConnection), request, length);
    return length;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL SendStatPointRequest(uint8_t* bytes, uint32_t length) {
    using namespace mrvn;
    const bool shift = Held(kVirtualKeyShift);
    const bool control = Held(kVirtualKeyControl);
    // With no points, neither key held, no message or a message shorter than the request, the
    // host's message goes out unchanged.
    int32_t points = LocalPlayerStat(kStatUnspentStatPoints);
    // The count byte is the third: a shorter host message goes out unchanged.
    if (points <= 0 || (!shift && !control) || bytes == nullptr || length < sizeof(StatPointRequest))
        return Send(bytes, length);
    auto& request = *reinterpret_cast<StatPointRequest*>(bytes);
    // Both keys: 250 points go as 99, 99 and 52 in three messages, and the last send's result is
    // returned.
    if (shift && control) {
        uint32_t result = 0;
        while (points > 0) {
            const int32_t count = std::min(points, kStatPointsPerMessage);
            request.count = static_cast<uint8_t>(count);
            result = Send(bytes, length);
            points -= count;
        }
        return result;
    }
    // One key: Shift with 10 points spends min(10, 19) = 10, and Control spends min(10, 4) = 4.
    request.count = static_cast<uint8_t>(std::min(points, shift ? kStatPointsWithShift : kStatPointsWithControl));
    return Send(bytes, length);
}

extern "C" uint32_t MRVN_STDCALL SendSkillPointRequest(int32_t skillId, uint32_t idByte) {
    using namespace mrvn;
    // The id byte keeps only its low 8 bits and the skill id its low 16 bits.
    SkillPointRequest request{};
    request.id = static_cast<uint8_t>(idByte);
    request.skillId = static_cast<uint16_t>(skillId);
    request.count = 1;
    const int32_t points = LocalPlayerStat(kStatUnspentSkillPoints);
    if (points > 0) {
        // With no unspent points the count stays 1; Shift is checked first, so holding both keys
        // spends up to 20.
        if (Held(kVirtualKeyShift))
            request.count = static_cast<uint8_t>(std::min(points, kSkillPointsWithShift));
        else if (Held(kVirtualKeyControl))
            request.count = static_cast<uint8_t>(std::min(points, kSkillPointsWithControl));
    }
    return Send(request.bytes, sizeof request);
}
