// One taken from a stack before the host gives its replacement.
#include "morvane/rules/StackConsume.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"

namespace mrvn {
namespace {

void SetQuantity(Unit* unit, Unit* item, int32_t quantity) {
    // The stat is always written. The client message goes out only for a unit with player data and
    // a client.
    D2COMMON_SetUnitStat(item, kStatQuantity, quantity, 0);
    const PlayerData* data = PlayerDataOf(unit);
    if (data == nullptr || data->client == nullptr) return;
    MrvnOut_D2GAME_SendUnitStatUpdate(item, 0, data->client, 1, kStatQuantity, static_cast<uint32_t>(quantity));
}

}   // namespace

int32_t ConsumeOneFromStackHook(GameInstance* game, Unit* unit, int32_t itemRecord, Unit* item) {
    const int32_t quantity = item != nullptr ? D2COMMON_GetUnitStat(item, kStatQuantity, 0) : 0;
    // A null item reads as quantity 0 and, like quantities 0 and 1, hands the item itself to the
    // host.
    if (quantity <= 1) return D2GAME_Off6B070(game, unit, itemRecord, item);
    SetQuantity(unit, item, quantity - 1);
    // For example, quantity 5 is lowered to 4 and the host gets no item; a host answer of 0 puts
    // the quantity back to 5.
    const int32_t answer = D2GAME_Off6B070(game, unit, itemRecord, nullptr);
    if (answer == 0) SetQuantity(unit, item, quantity);
    return answer;
}

}   // namespace mrvn
