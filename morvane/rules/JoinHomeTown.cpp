// The home town on joining, then the saved summons.
#include "morvane/rules/JoinHomeTown.h"
#include "morvane/binding/HookEdge.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/functions/PetFunctions.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

uint32_t HostPlacement(const JoinPlacementValues& v, uint32_t b, uint32_t d, uint32_t e) {
    return MrvnOut_D2GAME_Off4B500(v.a, b, v.c, v.player, v.join, v.game, d, e);
}

void PrepareAct(GameInstance* game, int32_t act, ClientRecord* join) {
    MrvnOut_D2GAME_Off2BF90(game, static_cast<uint32_t>(act), join);
}

// The town of the home act, when the player has one and may enter its act.
struct HomeTown {
    int32_t level;
    int32_t act;
    const LevelRecord* record;
};
bool FindHomeTown(const JoinPlacementValues& v, HomeTown* town) {
    const PlayerData* data = PlayerDataOf(v.player);
    if (data == nullptr || v.b == 0 || v.game == nullptr || v.join == nullptr) return false;
    if (data->homeAct < kFirstHomeAct || data->homeAct > kLastHomeAct) return false;
    town->level = D2COMMON_Ord10585(data->homeAct - 1);
    town->record = GetLevelRecord(town->level);
    town->act = D2COMMON_GetActFromLevelId(town->level);
    // The act indexes the game's act records: one outside them is left to the host.
    if (town->record == nullptr || town->act < 0 || town->act >= kGameActs) return false;
    return IsQuestStateSet(v.game, v.player, town->act);
}

uint32_t PlaceInHomeTown(const JoinPlacementValues& v, const HomeTown& town) {
    v.join->act = town.act;
    PrepareAct(v.game, town.act, v.join);
    int32_t x = 0, y = 0;
    auto* actRecord = static_cast<ActRecord*>(v.game->acts[town.act]);
    if (actRecord == nullptr) return 0;
    // With this search value the ordinal's answer is the start room (not confirmed against the host).
    const auto room =
        static_cast<uint32_t>(D2COMMON_Ord10816(actRecord, town.level, kTownStartPreset, &x, &y, kTownStartSearch));
    if (room == 0) return 0;
    v.join->act = town.record->byte02;
    PrepareAct(v.game, town.act, v.join);
    v.join->act = town.record->act;
    return HostPlacement(v, room, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

}   // namespace

uint32_t PlaceJoiningPlayer(const JoinPlacementValues& values) {
    HomeTown town{};
    if (FindHomeTown(values, &town)) return PlaceInHomeTown(values, town);
    return HostPlacement(values, values.b, values.d, values.e);
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL ApplyHomeTownOnJoin(uint32_t a, uint32_t b, uint32_t c, mrvn::Unit* player,
                                                     mrvn::ClientRecord* join, mrvn::GameInstance* game, uint32_t d,
                                                     uint32_t e) {
    using mrvn::FromHostWord;
    const mrvn::JoinPlacementValues values{a, b, c, player, join, game, d, e};
    // The summons are made again whatever the placement does.
    uint32_t placed = 0;
    mrvn::edge::GuardedStep("ApplyHomeTownOnJoin: the placement", [&] { placed = mrvn::PlaceJoiningPlayer(values); });
    mrvn::edge::GuardedStep("ApplyHomeTownOnJoin: the saved summons",
                            [&] { mrvn::RestoreSavedSummons(values.game, values.player); });
    return placed;
}
