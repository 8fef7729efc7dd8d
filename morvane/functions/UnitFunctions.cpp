/*
 * Server-side unit helpers built on host calls. RemoveUnitFromGame sends a six-byte removal
 * message to each connected client before handing the unit to the host. RunMonsterDropRoll skips
 * monsters already marked for removal, lacking a stats record or outside a room before the host's
 * roll, and its export always returns 0.
 */
#include "morvane/functions/UnitFunctions.h"

#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

void MarkUnitForUpdate(Unit* unit, int16_t code, Unit* other) {
    if (unit == nullptr) return;
    unit->pendingUpdateCode = code;
    unit->pendingUpdateUnit = other;
    D2COMMON_RefreshUnit(unit);
    unit->flags |= kUnitFlagUpdateMark;
}

int32_t RemoveUnitFromGame(GameInstance* game, Unit* unit) {
    if (game == nullptr || unit == nullptr) return 0;
    // Byte 0 holds the message id and byte 1 the unit type cut to a byte. Bytes 2 to 5 hold the
    // unit id in native byte order.
    uint8_t message[kRemoveUnitMessageSize];
    message[0] = kRemoveUnitMessage;
    message[1] = static_cast<uint8_t>(unit->type);
    const uint32_t id = static_cast<uint32_t>(unit->unitId);
    std::memcpy(message + 2, &id, 4);
    // Empty slots and players without a client are skipped.
    for (Unit* player : game->playerSlots) {
        const PlayerData* data = PlayerDataOf(player);
        if (data == nullptr || data->client == nullptr) continue;
        MrvnOut_D2GAME_SendPacketToClient(data->client, message, kRemoveUnitMessageSize);
    }
    D2COMMON_Ord10408(unit);
    D2COMMON_Ord11016(unit);
    return 1;
}

Unit* MoveUnitAndFindBlocker(GameInstance* game, Unit* unit) {
    if (game == nullptr || unit == nullptr || unit->path == nullptr) return nullptr;
    MrvnOut_D2GAME_RefreshPathTarget(unit, game);
    Unit* target = D2COMMON_GetPathTargetUnit(unit->path);
    // A path aimed at its own unit reports no blocker.
    return target == unit ? nullptr : target;
}

void RunMonsterDropRoll(MonsterDropRequest* request, GameInstance* game) {
    if (request == nullptr || game == nullptr) return;
    Unit* monster = request->monster;
    if (monster == nullptr || (monster->flags & kUnitFlagRemovalRequested) != 0) return;
    if (GetMonStatsRecord(monster->classId) == nullptr || D2COMMON_GetUnitRoom(monster) == nullptr) return;
    D2GAME_Off75680(game, monster, 0, request);
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL RunMonsterDropRoll(mrvn::MonsterDropRequest* request, mrvn::GameInstance* game) {
    mrvn::RunMonsterDropRoll(request, game);
    return 0;
}
