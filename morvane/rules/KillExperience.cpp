// The kill's experience: the earner, the hireling's part, the party share and
// the host's scaling, the players barred from earning, and the level-99 step.
#include "morvane/rules/KillExperience.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// The party id is read as 16 bits, and this value means the earner is in no party.
constexpr uint16_t kNoParty = 0xFFFF;
// Factors are in 1/256. At 256 the value is returned as is, without ScalePercent.
constexpr int32_t kFactorUnchanged = 256;
// These bounds clamp the formula used for gainers of levels 20 to 24 who are below the victim.
constexpr int32_t kNearLevelFactorMin = 13;
constexpr int32_t kNearLevelFactorMax = 256;

// Logs only when a default logger exists; otherwise the text is dropped.
void LogError(const char* text) {
    if (auto* logger = spdlog::default_logger_raw()) logger->error("{}", text);
}

int32_t LevelOf(Unit* unit) { return D2COMMON_GetUnitStat(unit, kStatLevel, 0); }

// The unit named by the last stat list with the summoner flag, the killer's
// looked at before the victim's; null when neither carries one.
bool NamedBySummonerList(GameInstance* game, Unit* killer, Unit* victim, Unit** named) {
    // The loop keeps the last list found. When both units carry one, the victim's list names the
    // unit. Once a list exists, named is overwritten even with FindGameUnit's null, which then
    // leaves no earner.
    StatList* last = nullptr;
    for (Unit* unit : {killer, victim})
        if (D2COMMON_Ord10927(unit, kStatListOwnerEarns) != 0)
            if (StatList* list = D2COMMON_GetStatListByFlags(unit, kStatListOwnerEarns)) last = list;
    if (last == nullptr) return false;
    *named = FindGameUnit(game, D2COMMON_Ord11131(last), D2COMMON_Ord10473(last));
    return true;
}

// A non-player killer's owner can be replaced by a summoner list. Only a player result earns, so a
// kill with no player behind it gives no experience.
Unit* EarnerOf(GameInstance* game, Unit* killer, Unit* victim) {
    if (killer->type == kUnitPlayer) return killer;
    Unit* earner = GetOwnerUnit(killer, true);
    NamedBySummonerList(game, killer, victim, &earner);
    return earner != nullptr && earner->type == kUnitPlayer ? earner : nullptr;
}

// Runs before any party sharing and takes nothing from it. A hireling that did not make the kill
// keeps 86/256 of its scaled amount. Example: 1000 gives 86000 / 256 = 335.
void GiveHirelingItsPart(GameInstance* game, Unit* earner, Unit* killer, uint32_t experience, int32_t victimLevel) {
    Unit* hireling = FindPlayerHireling(game, earner);
    if (hireling == nullptr) return;
    const int32_t level = LevelOf(hireling);
    uint32_t earned = ScaleExperience(experience, hireling, level, game, victimLevel);
    // 64 bits: the share of an amount above 2^32 / 86 must not wrap.
    if (hireling != killer) earned = static_cast<uint32_t>(uint64_t{earned} * kHirelingShare / 256);
    // Not confirmed against the host: (hireling, game, its level, amount, victim level).
    MrvnOut_D2GAME_OffDDCB0(hireling, game, static_cast<uint32_t>(level), earned, static_cast<uint32_t>(victimLevel));
}

// The earner takes the whole kill, scaled and barred at its own level.
void GiveSingleEarner(GameInstance* game, Unit* earner, uint32_t experience, int32_t victimLevel) {
    const int32_t level = LevelOf(earner);
    GiveExperienceUnlessBarred(earner, game, level, ScaleExperience(experience, earner, level, game, victimLevel));
}

// A member's part of the per-level share, truncated and held to 0..2^32-1
// (a negative level from host data earns nothing).
uint32_t MemberPart(int32_t level, float perLevel) {
    const float part = static_cast<float>(level) * perLevel;
    // The negated test also sends a NaN part to 0.
    if (!(part > 0.0f)) return 0;
    if (part >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(part);
}

// False when the party walk left nothing to share, or the single-earner rule applies.
bool ShareInParty(GameInstance* game, Unit* earner, uint32_t experience, int32_t victimLevel) {
    // Zeroed, so count and levelSum stay 0 when the host walk fills nothing in. That case returns
    // true, and no one earns.
    PartyShareRecord record{};
    // Not confirmed against the host: (game, earner, the host's member callback, the record).
    MrvnOut_D2GAME_Off9C070(game, earner, static_cast<uint32_t>(BoundAddress(acc::D2GAME_OffDAED0)), &record);
    const int32_t n = record.count;
    if (n <= 0 || record.levelSum <= 0) return true;
    // count indexes members and levels, so a larger count would read past the record.
    if (n > kPartyShareMembers) {
        LogError("kill experience: the party walk counted more members than its record holds; nothing is shared");
        return true;
    }
    // A lone member returns false, so the caller gives the kill through the single-earner path.
    if (n == 1) return false;
    // Example: 1000 experience, two members at levels 10 and 20. The total is 1000 + (89000 >> 8)
    // = 1347, so perLevel is about 44.9. The members get about 449 and 898, each scaled at its own
    // level.
    const float perLevel =
        static_cast<float>(PartyExperienceTotal(experience, n)) / static_cast<float>(record.levelSum);
    for (int32_t i = 0; i < n; ++i) {
        Unit* member = record.members[i];
        if (member == nullptr) continue;
        const int32_t level = record.levels[i];
        GiveExperienceUnlessBarred(member, game, level,
                                   ScaleExperience(MemberPart(level, perLevel), member, level, game, victimLevel));
    }
    return true;
}

}   // namespace

uint32_t PartyExperienceTotal(uint32_t experience, int32_t members) {
    if (members <= 1) return experience;
    // The product is formed in 64 bits before the shift, so a large experience with many members
    // does not wrap. Only the final sum is held to 0xFFFFFFFF.
    const uint64_t extra = (uint64_t{static_cast<uint32_t>(members - 1)} * experience * kPartyBonusPerMember) >> 8;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{experience} + extra, 0xFFFFFFFFu));
}

uint32_t ScaleExperience(uint32_t experience, Unit* unit, int32_t level, GameInstance* game, int32_t victimLevel) {
    return MrvnOut_D2GAME_OffDC030(experience, unit, static_cast<uint32_t>(level), game,
                                   static_cast<uint32_t>(victimLevel));
}

int32_t ScaleByLevelDifferenceRule(int32_t gainerLevel, int32_t victimLevel, int32_t value) {
    const int64_t a = gainerLevel, b = victimLevel;
    int64_t factor = 0;
    if (a >= b) {
        // Both tables are read at indices 0..kLevelScaleTableLast, with the level gap clamped to
        // that. A gainer at or above the victim uses the higher table.
        factor = (&MRVN_HOST_VARIABLE(D2GAME_HigherLevelScaleTable))[std::min<int64_t>(a - b, kLevelScaleTableLast)];
    } else {
        const int64_t d = std::min<int64_t>(b - a, kLevelScaleTableLast);
        // A gainer at level 19 or below, or a victim at level 0 or below, uses the lower table.
        // From level 25, ScalePercent gets the victim's and the gainer's levels instead of 256 and
        // a factor.
        if (a <= 19 || b <= 0) {
            factor = (&MRVN_HOST_VARIABLE(D2GAME_LowerLevelScaleTable))[d];
        } else if (a >= 25) {
            return ScalePercent(value, static_cast<uint32_t>(b), static_cast<double>(a));
        } else {
            // The division is integral before the *256, and d is at least 1 here. A quotient of 0
            // gives -64, clamped to 13. A quotient of 1 gives 192. A quotient of 2 or more gives
            // at least 448, clamped to 256. Example: a=20, d=5 gives 60/45 = 1, so 192.
            factor = std::clamp<int64_t>((3 * a) / (a + 5 * d) * 256 - 64, kNearLevelFactorMin, kNearLevelFactorMax);
        }
    }
    if (factor == kFactorUnchanged) return value;
    return ScalePercent(value, 256, static_cast<double>(factor));
}

// The level argument decides the location bar, not the unit's level stat. A unit without player
// data can only be barred by its location.
uint32_t GiveExperienceUnlessBarred(Unit* unit, GameInstance* game, int32_t level, uint32_t experience) {
    if (unit == nullptr) return 0;
    if (const PlayerData* data = PlayerDataOf(unit); data != nullptr && data->noExperience != 0) return 0;
    const int32_t where = UnitLevelId(unit);
    if ((IsSpecialPortalLevel(where) || IsLevel133To135(where)) && level < kNoExperienceBelowLevel) return 0;
    return MrvnOut_D2GAME_OffDE6D0(unit, game, static_cast<uint32_t>(level), experience);
}

// The order matters: the hireling's part is given first, then the party share. The single earner
// is used when the earner has no party or the share returns false.
void DistributeKillExperienceRule(GameInstance* game, Unit* killer, Unit* victim) {
    if (killer == nullptr || victim == nullptr) return;
    if (killer->type != kUnitPlayer && killer->type != kUnitMonster) return;
    const auto experience = static_cast<uint32_t>(D2COMMON_Ord10587(victim, kStatExperience, 0));
    if (experience == 0) return;
    Unit* earner = EarnerOf(game, killer, victim);
    if (earner == nullptr) return;

    const int32_t victimLevel = LevelOf(victim);
    GiveHirelingItsPart(game, earner, killer, experience, victimLevel);
    const auto party = static_cast<uint16_t>(MrvnOut_D2GAME_GetUnitPartyId(earner));
    if (party != kNoParty && ShareInParty(game, earner, experience, victimLevel)) return;
    GiveSingleEarner(game, earner, experience, victimLevel);
}

// Only a level stat of exactly 98 sets the flags. GrantMaxLevelAura calls this before the host's
// routine, which is how it can see 98 while the gain happens.
bool GrantMaxLevelFlags(Unit* unit) {
    PlayerData* data = PlayerDataOf(unit);
    if (data == nullptr || LevelOf(unit) != kMaxLevelStepFrom) return false;
    data->earnedFlags |= kEarnedFlagMaxLevel;
    data->earnedAuras |= kAuraFlagMaxLevel;
    data->chosenAuras |= kAuraFlagMaxLevel;
    RefreshPlayerAuraState(unit);
    return true;
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL SkipWhenPlayerFlagged(mrvn::Unit* unit, mrvn::GameInstance* game, int32_t level,
                                                       uint32_t experience) {
    return mrvn::GiveExperienceUnlessBarred(unit, game, level, experience);
}

extern "C" int32_t MRVN_STDCALL ScaleByLevelDifference(int32_t gainerLevel, int32_t victimLevel, int32_t value) {
    return mrvn::ScaleByLevelDifferenceRule(gainerLevel, victimLevel, value);
}

extern "C" uint32_t MRVN_STDCALL GrantMaxLevelAura(mrvn::Unit* unit, uint32_t value) {
    // The host's routine runs whatever the flags do.
    mrvn::edge::GuardedStep("GrantMaxLevelAura: the flags", [&] { mrvn::GrantMaxLevelFlags(unit); });
    // The host word is read back as the game pointer that the host routine takes.
    return MrvnOut_D2GAME_OffEB090(unit, mrvn::FromHostWord<mrvn::GameInstance>(value));
}

void MRVN_STDCALL mrvn::DistributeKillExperience(mrvn::GameInstance* game, mrvn::Unit* killer, mrvn::Unit* victim) {
    mrvn::DistributeKillExperienceRule(game, killer, victim);
}
