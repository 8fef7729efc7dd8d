// The spawn links of event monsters and their minions.
#include "morvane/rules/EventMonsterLinks.h"
#include "morvane/binding/HookEdge.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/MapTypes.h"

namespace mrvn {
namespace {

// A minion whose class is in header set 25 gets kActBossStrength in Strengthen, and every other
// minion gets kMinionStrength.
constexpr int kActBossSet = 25;
constexpr int32_t kStrengthenedStats[] = {kStatFirePercent, kStatColdPercent, kStatLightningPercent,
                                          kStatPoisonPercent};
// bonus goes to kStatDamagePercent and stats goes to each of the four kStrengthenedStats. For
// example, a class in set 25 gets +50 damage and 100 in each element stat, while any other class
// gets 100 and 200.
struct Strength {
    int32_t bonus, stats;
};
constexpr Strength kActBossStrength{50, 100};
constexpr Strength kMinionStrength{100, 200};

// Returns null when the unit has no monster data, and both link functions then skip their
// AI-record step.
MonsterAiControl* AiRecordOf(Unit* unit) {
    const MonsterData* data = MonsterDataOf(unit);
    return data == nullptr ? nullptr : data->aiControl;
}

// Returns at once when the minion already carries a list of the strengthened state, so calling it
// again never stacks a second bonus. A failed allocation leaves the minion unchanged. The state
// and stats are written before the list is attached, and the callback is set and the unit
// refreshed only after it is attached.
void Strengthen(GameInstance* game, Unit* minion) {
    if (D2COMMON_GetStatListByState(minion, kStateStrengthened) != nullptr) return;
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag8, 0, minion->type, minion->unitId);
    if (list == nullptr) return;
    const Strength strength = IsInHeaderSet(kActBossSet, minion->classId) ? kActBossStrength : kMinionStrength;
    D2COMMON_SetStatListState(list, kStateStrengthened);
    D2COMMON_SetStatListStat(list, kStatDamagePercent, strength.bonus, 0);
    for (int32_t stat : kStrengthenedStats) D2COMMON_SetStatListStat(list, stat, strength.stats, 0);
    D2COMMON_AttachStatList(minion, list, 1);
    D2COMMON_SetStatListCallback(list, reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)));
    D2COMMON_RefreshUnit(minion);
}

// The comparison is >=, so every event state from kTaintedFinished upward counts as the finale on
// the tainted map type.
bool IsTaintedFinale(const GameInstance* game) {
    return game->mapType == kMapTypeTainted && game->mapEventState >= kTaintedFinished;
}

}   // namespace

// The order of the checks decides the link. The two linked classes always copy their AI field,
// even when the spawner is strengthened, and only other classes carry kStateStrengthened as the
// link value. When no branch matches, request->link keeps whatever the host put there.
void CarrySpawnLink(Unit* spawner, MonsterSpawnRequest* request) {
    MonsterAiControl* ai = AiRecordOf(spawner);
    if (ai == nullptr || request == nullptr) return;
    if (request->classId == kMonsterClassLinkedA)
        request->link = ai->state1C;
    else if (request->classId == kMonsterClassLinkedB)
        request->link = ai->state14;
    else if (D2COMMON_GetStatListByState(spawner, kStateStrengthened) != nullptr)
        request->link = kStateStrengthened;
}

// This mirrors CarrySpawnLink: the same class test picks which AI field receives the link.
// Strengthen runs only for an unlinked class whose link equals kStateStrengthened. The finale
// removal below depends on neither the AI record nor the request.
void LinkSpawnedMinion(Unit* minion, GameInstance* game, MonsterSpawnRequest* request) {
    MonsterAiControl* ai = AiRecordOf(minion);
    if (ai != nullptr && request != nullptr) {
        if (request->classId == kMonsterClassLinkedA)
            ai->state1C = request->link;
        else if (request->classId == kMonsterClassLinkedB)
            ai->state14 = request->link;
        else if (request->link == kStateStrengthened && game != nullptr)
            Strengthen(game, minion);
    }
    // The class range is inclusive at both ends, and the removal is requested from the host rather
    // than done here.
    if (minion != nullptr && game != nullptr && IsTaintedFinale(game) && minion->classId >= kMonsterClassFinaleFirst &&
        minion->classId <= kMonsterClassFinaleLast)
        RequestHostRemoval(game, minion);
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL LinkEventMonsterSpawn(mrvn::Unit* spawner, uint32_t game,
                                                       mrvn::MonsterSpawnRequest* request) {
    // The host routine runs first with the raw words. GuardedStep catches a fault in the link, so
    // the host's answer is returned either way.
    const uint32_t answer = MrvnOut_D2GAME_Off1EF50(mrvn::HostWord(spawner), game, mrvn::HostWord(request));
    // The host's answer stands whatever the link does.
    mrvn::edge::GuardedStep("LinkEventMonsterSpawn: the link", [&] { mrvn::CarrySpawnLink(spawner, request); });
    return answer;
}

extern "C" uint32_t MRVN_STDCALL SpawnMinionsHook(mrvn::Unit* minion, mrvn::GameInstance* game,
                                                  mrvn::MonsterSpawnRequest* request) {
    // The same order as LinkEventMonsterSpawn: the minion already exists when the link and the
    // strengthening are applied to it.
    const uint32_t answer =
        MrvnOut_D2GAME_Off1F2D0(mrvn::HostWord(minion), mrvn::HostWord(game), mrvn::HostWord(request));
    // The host's answer stands whatever the link does.
    mrvn::edge::GuardedStep("SpawnMinionsHook: the link", [&] { mrvn::LinkSpawnedMinion(minion, game, request); });
    return answer;
}
