// A player's death: counters, the client flag, the stash page, then the host.
#include "morvane/rules/PlayerDeath.h"

#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/StashPages.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kKilledByMonster = 1;
constexpr int32_t kFirstStashPage = 1;

Unit* KillingMonster(GameInstance* game, Unit* unit) {
    // Only a flag of exactly 1 marks a monster killer; any other value leaves no killer to credit.
    if (unit->killedByMonster != kKilledByMonster) return nullptr;
    return FindGameUnit(game, unit->killerMonsterId, kUnitMonster);
}

}   // namespace

void RaiseCounter(uint16_t& counter) {
    // The counter saturates: 65,534 becomes 65,535, and 65,535 then stays.
    if (counter != 0xFFFF) ++counter;
}

void RecordPlayerDeath(GameInstance* game, Unit* unit) {
    PlayerData* data = PlayerDataOf(unit);
    if (game == nullptr || data == nullptr) return;
    Unit* killer = KillingMonster(game, unit);
    // In a town-area level the victim's death counter stays as it is; only the killer's owning
    // unit gains a kill, and only when that owner is a player.
    if (IsUnitInLevelWithTownArea(unit)) {
        if (data->client != nullptr) data->client->flags &= static_cast<uint16_t>(~kClientFlagClearedOnTownAreaDeath);
        D2GAME_Off78550(game, unit, 0, kTownAreaDeathMode, 0, 0, 0);
        Unit* credited = killer != nullptr ? GetOwnerUnit(killer, true) : nullptr;
        if (credited != nullptr && credited->type == kUnitPlayer)
            if (PlayerData* creditedData = PlayerDataOf(credited))
                RaiseCounter(creditedData->killDeathCounters[kCounterTownAreaKills]);
    } else {
        RaiseCounter(data->killDeathCounters[kCounterDeaths]);
    }
    // The stash check runs after either branch, so the reset happens in and out of town areas
    // alike.
    if (game->deathStashRecord != nullptr && (game->deathStashRecord->flags & kDeathStashResetBit) != 0)
        SetStashPage(unit, kFirstStashPage, 0);
}

}   // namespace mrvn

int32_t MRVN_FASTCALL mrvn::HandlePlayerDeath(mrvn::GameInstance* game, mrvn::Unit* unit, uint32_t a, uint32_t b,
                                              uint32_t c) {
    // The host's death routine runs whatever the rule does.
    mrvn::edge::GuardedStep("HandlePlayerDeath: the rule", [&] { mrvn::RecordPlayerDeath(game, unit); });
    // The host routine gets the original values whether the rule finished or threw.
    return D2GAME_Off79730(game, unit, a, b, c);
}
