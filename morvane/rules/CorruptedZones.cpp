// Corrupted zones, played time and hazard levels.
#include "morvane/rules/CorruptedZones.h"

#include <algorithm>
#include <memory>
#include <string>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/TextConversion.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "platform/Platform.h"

namespace mrvn {
namespace {

// The share of maximum life that one hazard tick takes.
constexpr double kHazardShare = 0.2;

// notice + group text + "...", the notice converted to code page 1252.
std::string ZoneNotice(int32_t zone) {
    // The converted notice is owned by the array pointer and freed on return, after its text has
    // been copied into line.
    const std::unique_ptr<char[]> notice(WideToCp1252(GetLocalizedStringByKey("CorruptedZoneNotify")));
    std::string line = notice.get();
    line += LevelGroupText(zone);
    line += "...";
    return line;
}

void SendZoneNotice(Unit* player, int32_t zone) {
    SendChatMessageToPlayer(ZoneNotice(zone).c_str(), player, kCorruptedZoneNoticeColour);
}

bool HasZoneQuestFlag(Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    // Only the quest record of the zone difficulty is read; missing player data or a missing
    // record means no flag.
    void* record = data == nullptr ? nullptr : data->questRecords[kCorruptedZoneDifficulty];
    return record != nullptr && D2COMMON_GetQuestFlag(record, kCorruptedZoneQuestFlag, 0) != 0;
}

// The zone's levels spawn monsters of the zone's level; a level outside the
// game's array of regions, or one without its region, is passed over.
void RaiseZoneLevels(GameInstance* game, int32_t zone) {
    for (int32_t level : LevelGroupLevels(zone)) {
        MonsterRegion* region = MonsterRegionOf(game, level);
        if (region == nullptr) continue;
        region->monsterLevelA = kCorruptedZoneMonsterLevel;
        region->monsterLevelB = kCorruptedZoneMonsterLevel;
    }
}

// Everything after the host's routine for a client with a player.
void AnnounceToPlayer(GameInstance* game, ClientRecord* client, Unit* player) {
    // Once a game holds a nonzero zone index, each later player is only told of it. The first
    // player in the zone difficulty with the quest flag draws the zone for the whole game. The
    // generator is then reseeded from the clock, because the draw had seeded it with
    // CorruptedZoneSeed.
    if (game->corruptedZoneIndex != 0) {
        SendZoneNotice(player, game->corruptedZoneIndex);
    } else if (game->difficulty == kCorruptedZoneDifficulty && HasZoneQuestFlag(player)) {
        const int32_t zone = DrawCorruptedZone(plat::CurrentTime());
        game->corruptedZoneIndex = zone;
        RaiseZoneLevels(game, zone);
        SendZoneNotice(player, zone);
        SeedRandom(static_cast<uint32_t>(plat::CurrentTime()));
    }
    // Every announced client gets the index, 0 while the game has no zone.
    SendPlayerValueMsg(client, kPlayerValueCorruptedZone, static_cast<uint32_t>(game->corruptedZoneIndex));
}

// A player in the game whose time counts: an act, player data, a client in
// the game, and not lying dead in state 7.
PlayerData* QualifyingPlayer(Unit* unit) {
    if (unit == nullptr || unit->type != kUnitPlayer || unit->act == nullptr) return nullptr;
    PlayerData* data = PlayerDataOf(unit);
    if (data == nullptr || data->client == nullptr || data->client->state != kClientStateInGame) return nullptr;
    // A dead player is passed over only while also in the hidden-dead state.
    if (unit->mode == kPlayerModeDead && D2COMMON_GetUnitState(unit, kStateHiddenDead) != 0) return nullptr;
    return data;
}

// Both bounds are strict: a distance equal to either bound is outside the band.
bool InBandOnAxis(int32_t at, int32_t safe) {
    const int32_t distance = at > safe ? at - safe : safe - at;
    return distance > kHazardBandInner && distance < kHazardBandOuter;
}

}   // namespace

// Times in the same window and the same day give the same seed, so every game drawing then picks
// the same zone.
uint32_t CorruptedZoneSeed(int64_t seconds) {
    return static_cast<uint32_t>(seconds / kCorruptedZoneWindowSeconds + seconds / kSecondsPerDay);
}

int32_t DrawCorruptedZone(int64_t seconds) {
    SeedRandom(CorruptedZoneSeed(seconds));
    // The modulo plus one keeps the index in 1 to kLevelGroups - 1, leaving 0 for "no zone".
    return NextRandom() % (kLevelGroups - 1) + 1;
}

bool IsInHazardBand(int32_t x, int32_t y, int32_t safeX, int32_t safeY) {
    // Being in the band on either axis is enough.
    return InBandOnAxis(x, safeX) || InBandOnAxis(y, safeY);
}

int32_t HazardDamageAmount(int32_t life, int32_t maxLife, int32_t* full) {
    // Truncated to an int: 499 maximum life gives a share of 99. With the floor at F and life F +
    // 40, the hit is 40.
    const auto share = static_cast<int32_t>(static_cast<double>(maxLife) * kHazardShare);
    if (full != nullptr) *full = share;
    // Never below the floor: a life at or under it, or a share of 0, makes no hit.
    const int64_t amount = std::min<int64_t>(share, static_cast<int64_t>(life) - kHazardLifeFloor);
    return amount > 0 ? static_cast<int32_t>(amount) : 0;
}

uint32_t MRVN_STDCALL AnnounceCorruptedZone(GameInstance* game, ClientRecord* client) {
    Unit* player = client != nullptr ? client->playerUnit : nullptr;
    // Without a game the own steps are skipped, but the host routine still runs.
    if (game == nullptr) player = nullptr;
    // The host's routine runs whatever the own steps do.
    if (player != nullptr)
        edge::GuardedStep("AnnounceCorruptedZone: the aura refresh", [&] { RefreshPlayerAuraState(player); });
    // The aura refresh runs before the host routine and the announcement after it; each is
    // guarded, so a fault in either leaves the host's result intact.
    const uint32_t result = D2GAME_Off2C120(game, client);
    if (player != nullptr)
        edge::GuardedStep("AnnounceCorruptedZone: the announcement", [&] { AnnounceToPlayer(game, client, player); });
    return result;
}

void CorruptedZoneFrame(GameInstance* game) {
    if (game == nullptr) return;
    // Both counters key off game->frame, so one frame can both count time and deal hazard damage.
    if (game->frame % kFramesPerPlayedSecond == 0)
        for (Unit* unit : game->playerSlots)
            if (PlayerData* data = QualifyingPlayer(unit)) ++data->playedSeconds;
    if (game->frame % kFramesPerHazardTick == 0)
        for (Unit* unit : game->playerSlots)
            if (QualifyingPlayer(unit) != nullptr) ApplyHazardDamage(game, unit);
}

void ApplyHazardDamage(GameInstance* game, Unit* player) {
    // The map event switch must be exactly 1.
    if (game == nullptr || player == nullptr || game->mapEventSwitch != 1) return;
    Path* path = player->path;
    if (path == nullptr || path->room == nullptr) return;
    const int32_t level = LevelIdOfRoom(path->room);
    if (level < kHazardLevelFirst || level > kHazardLevelLast) return;

    int32_t safeX = 0, safeY = 0;
    GetSafePoint(game, &safeX, &safeY);
    if (!IsInHazardBand(path->x, path->y, safeX, safeY)) return;

    int32_t full = 0;
    const int32_t amount = HazardDamageAmount(D2COMMON_GetUnitStat(player, kStatLife, 0),
                                              D2COMMON_GetUnitStat(player, kStatMaxLife, 0), &full);
    if (amount <= 0) return;
    // directAmount carries the full share and totalTaken the floored amount. The player is both
    // source and target, pre-applied first and then passed to the damage hook.
    DamageRecord record{};
    record.flags = kDamageDirect;
    record.directAmount = full;
    record.totalTaken = amount;
    MrvnOut_D2GAME_PreApplyDamage(player, game, player, 0, &record);
    ApplyDamageHook(player, game, player, &record);
}

uint32_t RunCorruptedZoneFrame(GameInstance* game) {
    // The host's frame runs before the zones' frame.
    const uint32_t result = MrvnOut_D2GAME_Off2E050(game);
    // The host's frame already ran: its result goes back whatever the zones do.
    edge::GuardedStep("RunCorruptedZoneFrame: the zones' frame", [&] { CorruptedZoneFrame(game); });
    return result;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL RunCorruptedZoneFrame(mrvn::GameInstance* game) {
    return mrvn::RunCorruptedZoneFrame(game);
}
