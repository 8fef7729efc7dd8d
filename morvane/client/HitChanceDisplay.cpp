// The client's hit-chance display: the shown monster class's defense for the
// difficulty and player count, against the local player's rating and level.
#include "morvane/client/HitChanceDisplay.h"

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kDefenseKind = 2;
// Words the host's monster-stats routine may fill; only the first is read.
constexpr int kMonsterStatsWords = 16;

}   // namespace

int32_t MRVN_STDCALL ShowHitChanceClient(int32_t attackRating) {
    const int32_t difficulty = MRVN_HOST_VARIABLE(D2CLIENT_Off11C390);
    if (difficulty < 0 || difficulty > 2) return 0;
    const int32_t monsterClass = MRVN_HOST_VARIABLE(D2CLIENT_OffF2188);
    const MonsterClassRecord* record = GetMonStatsRecord(monsterClass);
    Unit* player = D2CLIENT_GetPlayerUnit();
    if (record == nullptr || player == nullptr) return 0;
    const int32_t shownPlayers = MRVN_HOST_VARIABLE(D2CLIENT_Off119854);
    const int32_t players = shownPlayers == 2 || shownPlayers == 3 ? shownPlayers : 1;
    const int32_t level = record->levels[difficulty];
    int32_t out[kMonsterStatsWords] = {};
    D2COMMON_Ord11089(players, monsterClass, players, difficulty, level, kDefenseKind, out);
    int64_t defense = out[0];
    if (record->byte4C != 1 && MRVN_HOST_VARIABLE(D2CLIENT_Off11C394) == 0 && difficulty > 0)
        defense = defense * 10 / 12;
    return ComputeHitChance(static_cast<int32_t>(defense), attackRating, level,
                            D2COMMON_GetUnitStat(player, kStatLevel, 0));
}

}   // namespace mrvn

// A fault in own code shows 0; nothing leaves into host code.
