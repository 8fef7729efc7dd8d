// The per-frame update of a player unit and the player-only filter: two slots
// of the host's per-unit table. The update spreads its work over the frames of
// each second: pet upkeep at frame 0, stat 184 on worn items at frame 1, the
// damage meter at frame 2; the channelled skills' follow-up runs every frame.
#include <cstdint>
#include <limits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/rules/PlayerUnitSlots.h"
#include "morvane/rules/SkillUseRules.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/CustomMessages.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/HeaderTables.h"
#include "morvane/shared/ItemFunctions.h"
#include "morvane/shared/TimedEvents.h"

namespace mrvn {
namespace {

// Frame slots within each 25-frame second, taken from game->frame % 25: frame 50 runs pet upkeep,
// 51 the item stat, 52 the meter; frames 3 to 24 run only the channelled follow-up.
enum SecondFrame : uint32_t { kPetUpkeepFrame = 0, kItemStatFrame = 1, kDamageMeterFrame = 2 };

// ---- pet upkeep ----------------------------------------------------------------------------

constexpr int32_t kPetModeNeedsEvent = 1;
constexpr int32_t kPetModeDying = 0;
// Compared with a squared distance, so no square root is taken: a pet 40 tiles across and 30 down
// gives 2500, above 2304, and is moved.
constexpr int32_t kPetFarSquared = 48 * 48;   // a pet further than 48 tiles is brought back
constexpr uint32_t kMoveNextToOwner = 3;      // D2GAME_MoveUnitToUnit's kind

// Walks the pet list of each pet type in the player data, skipping ids that no longer name a
// monster; pets in mode 1 get an AI step for the next frame, and pets of teleporting types that
// are far off are moved next to the owner.
void KeepPetsNear(GameInstance* game, Unit* player) {
    const PlayerData* data = PlayerDataOf(player);
    const DataTables* tables = GameDataTables();
    // petTypeCount bounds the indexing of both petTypes and petLists.
    if (data == nullptr || data->petLists == nullptr || tables == nullptr || tables->petTypes == nullptr) return;
    int32_t px = 0, py = 0;
    GetUnitPosition(player, &px, &py);
    for (int32_t type = 0; type < tables->petTypeCount; ++type) {
        const bool teleports = (tables->petTypes[type].flags & kPetTypeFollowsByTeleport) != 0;
        for (const PetNode* node = data->petLists[type].first; node != nullptr; node = node->next) {
            Unit* pet = FindGameUnit(game, node->unitId, kUnitMonster);
            if (pet == nullptr) continue;
            // The check for an existing event keeps a second AI step from being queued once a
            // second while the first still waits.
            if (pet->mode == kPetModeNeedsEvent && !HasUnitEventOfKind2(game, pet, false))
                ScheduleUnitEvent(game, pet, kTimedEventAiStep, static_cast<int32_t>(game->frame + 1), nullptr, 0, 0);
            // The distance step skips pets of non-teleporting types and pets in mode 0 or the dead
            // mode.
            if (!teleports || pet->mode == kPetModeDying || pet->mode == kMonsterModeDead) continue;
            int32_t x = 0, y = 0;
            GetUnitPosition(pet, &x, &y);
            if (SquaredDistance(x, y, px, py) > kPetFarSquared)
                MrvnOut_D2GAME_MoveUnitToUnit(pet, game, player, kMoveNextToOwner, 0, 0, 0);
        }
    }
}

// ---- stat 184 on worn items ------------------------------------------------------------------

void ShowMissingLifeOnItems(Unit* player) {
    const PlayerData* data = PlayerDataOf(player);
    // A client is required because the stat updates are sent to that client alone.
    if (data == nullptr || data->client == nullptr || player->inventory == nullptr) return;
    // The player's missing-life percentage is read once and sent to every qualifying item.
    const int32_t missing = GetStatValueOverride(player->statList, StatKey(kStatMissingLifePercent, 0),
                                                 GetItemStatCostRecord(kStatMissingLifePercent));
    bool sent = false;
    for (Unit* item = D2COMMON_GetFirstInventoryItem(player->inventory); item != nullptr;
         item = D2COMMON_GetNextInventoryItem(item)) {
        // Only items in a body location other than 0 that carry a positive show-missing-life stat
        // are updated.
        if (GetActiveBodyLocation(item) == 0 || GetStatWithOps(item->statList, StatKey(kStatShowsMissingLife, 0)) <= 0)
            continue;
        // The value sent is the percentage plus one: 30 percent missing sends 31.
        MrvnOut_D2GAME_SendUnitStatUpdate(item, 0, data->client, 1, kStatMissingLifePercent,
                                          static_cast<uint32_t>(missing) + 1u);
        sent = true;
    }
    // The two follow-up host calls run only when at least one item update went out.
    if (!sent) return;
    MrvnOut_D2GAME_OffD24B0(player);
    D2COMMON_Ord10201(player, 1);
}

// ---- the damage meter ------------------------------------------------------------------------

void UpdateDamageMeter(GameInstance* game, Unit* player) {
    PlayerData* data = PlayerDataOf(player);
    // A sample count of 0 means the meter is off (see SwitchDamageMeter).
    if (data == nullptr || data->meterSampleCount == 0) return;
    // Idle reset, widened to 64 bits so the addition cannot overflow: with a last frame of 1000,
    // frame 1126 passes 1125, so the count goes back to 1 and the value and damage to 0.
    if (static_cast<int64_t>(data->meterLastFrame) + kMeterIdleFrames < static_cast<int64_t>(game->frame)) {
        data->meterSampleCount = 1;
        data->meterValue = 0;
        data->meterDamage = 0;
    }
    const int64_t n = data->meterSampleCount;
    const int64_t d = data->meterDamage;
    const int64_t a = data->meterValue;
    // In 64 bits: a x n passes 2^31 in long fights. A count of -1 (never
    // written by the mod) would divide by zero; the average stays then.
    if (n + 1 != 0) data->meterValue = SaturatedInt32((d + a * n) / (n + 1));
    // The damage gathered since the last update is consumed here, so each second averages in only
    // its own damage.
    data->meterDamage = 0;
    if (data->client != nullptr && data->client->state == kClientStateInGame)
        SendAverageValueMsg(data->client, data->meterValue);
    // The count grows only when there was an average or new damage, so seconds with nothing to
    // count leave n unchanged; it stops at the int32 maximum.
    if ((a != 0 || d != 0) && data->meterSampleCount < std::numeric_limits<int32_t>::max()) ++data->meterSampleCount;
}

// ---- channelled skills -------------------------------------------------------------------------

constexpr uint8_t kChannelledKind = 18;
constexpr uint8_t kChannelledPairA = 6;
constexpr uint8_t kChannelledPairB = 18;
constexpr int32_t kChannelledFollowUpDelay = 4;

// The cast-rate row of the player: a shape state's, else its class's.
int32_t CastRateKey(Unit* player) {
    // Shape state A is checked before B, so a player in both uses A's row.
    if (D2COMMON_GetUnitState(player, kStateShapeA) != 0) return kStateShapeA;
    if (D2COMMON_GetUnitState(player, kStateShapeB) != 0) return kStateShapeB;
    return player->classId;
}

// Channelled means byte10 equal to 18 and byte13 equal to 6 or 18.
bool IsChannelled(const SkillRecord* record) {
    return record->byte10 == kChannelledKind &&
           (record->byte13 == kChannelledPairA || record->byte13 == kChannelledPairB);
}

// Runs every frame, but acts only while the channelling state has a stat list and the active
// skill's record is channelled and names a known first server missile.
void FollowUpChannelledSkill(GameInstance* game, Unit* player) {
    if (PlayerDataOf(player) == nullptr || D2COMMON_GetStatListByState(player, kStateChannelling) == nullptr) return;
    const UnitSkill* skill = D2COMMON_GetUnitActiveSkill(player);
    const SkillRecord* record = skill != nullptr ? skill->record : nullptr;
    if (record == nullptr || GetMissileRecord(record->serverMissiles[0]) == nullptr || !IsChannelled(record)) return;
    const int32_t key = CastRateKey(player);
    const auto breakpoints = CastRateBreakpoints(key);
    const auto baseFrames = CastRateBaseFrames(key);
    if (!breakpoints || !baseFrames) return;
    const int32_t frames = GetCastFramesFromBreakpoints(player, *breakpoints, *baseFrames);
    // Frames of 0 or less return before the modulo, so it never divides by zero; with 8 cast
    // frames the follow-up is scheduled on frames 8, 16, 24 and so on.
    if (frames <= 0 || game->frame % static_cast<uint32_t>(frames) != 0) return;
    ScheduleFollowUpHit(player, game, kChannelledFollowUpDelay);
}

}   // namespace

// Turning the meter on keeps a count that is already running; turning it off sets it to 0, which
// UpdateDamageMeter takes as off.
void SwitchDamageMeter(PlayerData* data, bool on) {
    if (data == nullptr) return;
    if (!on)
        data->meterSampleCount = 0;
    else if (data->meterSampleCount == 0)
        data->meterSampleCount = 1;
}

int32_t MRVN_FASTCALL UpdatePlayerUnit(GameInstance* game, Unit* unit, int32_t a, int32_t b) {
    // The host function runs first, and its result is returned whether or not the steps below run.
    const int32_t result = D2GAME_Off79B10(game, unit, a, b);
    if (game == nullptr || unit == nullptr) return result;
    // The host's answer stands whatever the own upkeep does.
    edge::GuardedStep("UpdatePlayerUnit: the upkeep", [&] {
        // At most one of the three once-a-second steps runs in a frame, and the channelled
        // follow-up runs after it every frame.
        switch (game->frame % kFramesPerSecond) {
            case kPetUpkeepFrame: KeepPetsNear(game, unit); break;
            case kItemStatFrame: ShowMissingLifeOnItems(unit); break;
            case kDamageMeterFrame: UpdateDamageMeter(game, unit); break;
            default: break;
        }
        FollowUpChannelledSkill(game, unit);
    });
    return result;
}

// Only the unit is tested; a, b and c go to the host unchanged, and a unit without player data
// gets 0 without the host being called.
int32_t MRVN_FASTCALL FilterPlayerOnlyUpdate(int32_t a, Unit* unit, int32_t b, int32_t c) {
    if (PlayerDataOf(unit) == nullptr) return 0;
    return D2GAME_Off79A60(a, b, c);
}

}   // namespace mrvn
