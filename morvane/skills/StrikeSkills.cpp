// Server do entries that strike the caster's path target: the alternating
// strike (46), the splash (50), the recoil (64), the teleport blast (156), the
// double strike (158), the boosted strike (162), the elemental burst (174),
// the pulse around the target (176) and the knock strike (178).
#include "morvane/skills/StrikeSkills.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/Random.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/functions/Teleport.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/StrikeSkillParts.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

// The path target is refreshed before it is read. SplashStrike and DoubleStrike call PathTargetOf
// directly and so skip this refresh.
Unit* RefreshedPathTarget(GameInstance* game, Unit* caster) {
    MrvnOut_D2GAME_RefreshPathTarget(caster, game);
    return PathTargetOf(caster);
}

// The target comes first and the caster second, in the host's argument order.
DamageRecord* FindHitRecord(Unit* target, Unit* caster) { return MrvnOut_D2GAME_FindHitRecord(target, caster); }

int32_t SaturatedSum(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t StrikeHitBonus(Unit* caster, int32_t skill, int32_t level, bool withHitBonusStat) {
    // The sum is held in 64 bits so that adding stat 325 cannot overflow before the clamp.
    int64_t bonus = D2COMMON_GetSkillHitBonus(caster, skill, level);
    if (withHitBonusStat) bonus += D2COMMON_GetUnitStat(caster, kStatHitBonus, 0);
    return SaturatedSum(bonus);
}

void PrepareSkillDamage(Unit* caster, int32_t weight, DamageRecord* record, GameInstance* game, Unit* target) {
    MrvnOut_D2GAME_PrepareSkillDamage(caster, static_cast<uint32_t>(weight), record, game, target);
}

void AddSkillDamage(int32_t skill, Unit* caster, DamageRecord* record, int32_t level) {
    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(skill), caster, record, static_cast<uint32_t>(level));
}

void ApplyHit(GameInstance* game, Unit* caster, Unit* target) { D2GAME_ApplySkillHit(game, caster, target); }

bool IsDead(Unit* unit) { return MrvnOut_D2GAME_IsUnitDead(unit) != 0; }

void SweepRadius(GameInstance* game, Unit* caster, int32_t x, int32_t y, int32_t radius, uint32_t filter,
                 const void* callback, void* context) {
    // The last argument is fixed at 0, the value StateSkills passes for its hitting sweeps.
    MrvnOut_D2GAME_ForEachUnitInRadius(game, caster, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                       static_cast<uint32_t>(radius), filter, callback, context, 0);
}

void AddRecordFlags(const SkillRecord* record, DamageRecord* damage) {
    // Both fields are or'ed in, so flags already on the damage record are kept. The result flags
    // are cut to 16 bits.
    damage->flags |= static_cast<uint32_t>(record->hitFlags);
    damage->hitFlags |= static_cast<uint16_t>(record->resultFlags);
}

// The address is only bound here, not called; it is handed to AddStateList as a state's end
// callback.
void* HostStateEndCallback() { return reinterpret_cast<void*>(BoundAddress(acc::D2GAME_Off9F7A0)); }

namespace {

// Bit 0x100 is the low bit of the whole frame. Example: 0x350 is frame 3, which is odd; 0x250 is
// frame 2, which is even.
constexpr uint32_t kOddFrame = 0x100;   // unit +0x38 in 8.8 fixed point
constexpr uint32_t kDirectDamage = 0x1000;
constexpr uint32_t kSecondBlowTarget = 0x8000;   // the target's flag word
constexpr uint32_t kSecondBlowRecordFlags = 1;
constexpr uint32_t kSecondBlowResultFlags = 8;
// Compared with NextRandom() % 100, so draws from 0 to 49 pass.
constexpr int kSecondBlowChance = 50;
// The critical strike stat is held at or below 100 while the boosted strike lands.
constexpr int32_t kDeadlyCap = 100;
// A hostile target scales the heal calcs by 128, and a friendly one by 256, twice as much.
constexpr int32_t kHostileScale = 128;
constexpr int32_t kFriendlyScale = 256;
constexpr int32_t kOverlayShown = 1;

int32_t Calc(Unit* caster, int32_t calc, int32_t skill, int32_t level) {
    return CasterCalc(caster, calc, skill, level);
}

const void* HostAreaHit() { return reinterpret_cast<const void*>(BoundAddress(acc::D2GAME_OffA1210)); }

// ---- 46 ---------------------------------------------------------------------------------

int32_t AlternatingStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    Unit* target = RefreshedPathTarget(game, caster);
    if (target == nullptr || target == caster) return 0;
    // The parity is taken before the host's 92A60 routine runs. That parity both feeds
    // RefreshStateGrantedSkills and decides the acted mark.
    const bool odd = (static_cast<uint32_t>(caster->sequencePosition) & kOddFrame) != 0;
    MrvnOut_D2GAME_Off92A60(caster, game, target, static_cast<uint32_t>(skill), static_cast<uint32_t>(level));
    // The state-granted skills are refreshed only when the host keeps a hit record for this pair.
    if (FindHitRecord(target, caster) != nullptr) RefreshStateGrantedSkills(game, caster, target, 0, 0, odd);
    ApplyHit(game, caster, target);
    // Odd frames mark the caster as acted and even frames clear the mark, so successive frames
    // alternate.
    if (odd)
        MarkActed(caster);
    else
        ClearActed(caster);
    return 1;
}

// ---- 50 ---------------------------------------------------------------------------------

int32_t SplashStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    Unit* target = PathTargetOf(caster);
    // The splash also needs the target to have a path.
    if (target == nullptr || target->path == nullptr || target == caster) return 0;
    DamageRecord* hit = FindHitRecord(target, caster);
    if (hit == nullptr) return 0;
    MrvnOut_D2GAME_Off91B70(hit, caster, game);
    ApplyHit(game, caster, target);
    // If the caster is dead after its own hit, there is no splash, and the entry answers 0.
    if (IsDead(caster)) return 0;
    DamageRecord first{};
    // A fresh damage record is computed for the splash, and only its physical damage is used.
    ComputeSkillHitDamage(game, &first, target, skill, level, caster);
    DamageRecord splash{};
    splash.hitFlags = kHitLanded;
    // Example: calc 0 of 20 and a fire percent of 30 give 20 + 100 + 30 = 150, the percentage of
    // the physical damage that becomes splash fire.
    const int64_t percent = static_cast<int64_t>(Calc(caster, record->calcs[0], skill, level)) + 100 +
                            D2COMMON_GetUnitStat(caster, kStatFirePercent, 0);
    splash.fire = ScalePercent(first.physical, 100, static_cast<double>(percent));
    int32_t x = 0, y = 0;
    GetUnitPosition(target, &x, &y);
    // The splash is centred on the target's position, not the caster's.
    SweepRadius(game, caster, x, y, Calc(caster, record->auraRangeCalc, skill, level), kStrikeSweepFilter,
                HostAreaHit(), &splash);
    return 1;
}

// ---- 64 ---------------------------------------------------------------------------------

int32_t RecoilStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    Unit* target = RefreshedPathTarget(game, caster);
    if (target == nullptr || target == caster) return 0;
    const DamageRecord* hit = FindHitRecord(target, caster);
    if (hit == nullptr) return 0;
    DamageRecord recoil{};
    recoil.flags = kDirectDamage;
    // The amount is capped by the target's remaining life. Example: a 500 physical hit on a target
    // with 200 life counts 200, and calc 1 then scales that.
    const int32_t taken = std::min(D2COMMON_GetUnitStat(target, kStatLife, 0), hit->physical);
    const int32_t amount = ScalePercent(taken, 100, Calc(caster, record->calcs[1], skill, level));
    recoil.physical = amount;
    recoil.totalTaken = amount;
    // The caster is both source and receiver of the recoil, which carries only kDirectDamage.
    MrvnOut_D2GAME_PreApplyDamage(caster, game, caster, 0, &recoil);
    ApplyDamageHook(caster, game, caster, &recoil);
    // The original hit is applied to the target after the recoil has reached the caster.
    ApplyHit(game, caster, target);
    return 1;
}

// ---- 156 --------------------------------------------------------------------------------

int32_t TeleportBlast(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    if (CanTeleportTo(game, caster, 0, 0, 1) == 0) return 0;
    const int32_t missile = record->serverMissiles[0];
    // An invalid missile is skipped, but the blast still sweeps.
    if (IsMissileId(missile)) D2GAME_OffA28F0(game, missile, caster, skill, level, 0, 0, 0, 0, 1);
    DamageRecord blast{};
    blast.flags = static_cast<uint32_t>(record->hitFlags);
    blast.hitFlags = static_cast<uint16_t>(record->resultFlags);
    // Calc 0 fills the reducible length. The radius comes from calc 2, not from the aura range.
    blast.reducibleLengthA = Calc(caster, record->calcs[0], skill, level);
    blast.hitClass = record->hitClass;
    SweepRadius(game, caster, 0, 0, Calc(caster, record->calcs[2], skill, level), kStrikeSweepFilter, HostAreaHit(),
                &blast);
    return 1;
}

// ---- 158 --------------------------------------------------------------------------------

int32_t DoubleStrike(GameInstance* game, Unit* caster) {
    // The strike works from the caster's current hit rather than rolling a new one; with no hit,
    // it answers 0.
    const CurrentHit* current = caster->currentHit;
    if (current == nullptr || current->damage == nullptr) return 0;
    DamageRecord* blow = current->damage;
    // kHit8 is cleared on the first blow before that blow is applied.
    blow->hitFlags &= ~kHit8;
    Unit* target = PathTargetOf(caster);
    if (target == nullptr) return 1;
    ApplyHit(game, caster, target);
    // The second blow needs the first one to have landed, the target's flag 0x8000 and a passing
    // roll.
    if ((blow->hitFlags & kHitLanded) != 0 && (target->flags & kSecondBlowTarget) != 0 &&
        NextRandom() % 100 < kSecondBlowChance) {
        DamageRecord second{};
        second.flags = kSecondBlowRecordFlags;
        second.hitFlags = kSecondBlowResultFlags;
        // The second blow uses weight 0, whereas the other strikes pass kFullSourceWeight.
        PrepareSkillDamage(caster, 0, &second, game, target);
        ApplyHit(game, caster, target);
    }
    return 1;
}

// ---- 162 ---------------------------------------------------------------------------------

// The path target once the caster has teleported; null refuses the strike.
Unit* TargetAfterTeleport(GameInstance* game, Unit* caster) {
    Unit* target = PathTargetOf(caster);
    // The target is read before the teleport check, and a failed teleport returns null, which
    // refuses the strike.
    if (target == nullptr || CanTeleportTo(game, caster, 0, 0, 0) == 0) return nullptr;
    return target;
}

int32_t BoostedStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    Unit* target = TargetAfterTeleport(game, caster);
    if (target == nullptr) return 0;
    DamageRecord blow{};
    // The attack bonus here leaves out stat 325, unlike the knock strike.
    blow.hitFlags = RollAttackHit(target, caster, game, StrikeHitBonus(caster, skill, level, false), 0);
    blow.damagePercent = Calc(caster, record->calcs[0], skill, level);
    // The old value is restored after the hit. Example: an old value of 40 with calc 1 of 75 gives
    // 115, which is capped at 100 for the hit and then set back to 40.
    const int32_t old = D2COMMON_GetUnitStat(caster, kStatCriticalStrike, 0);
    const int64_t raised = static_cast<int64_t>(old) + Calc(caster, record->calcs[1], skill, level);
    D2COMMON_SetUnitStat(caster, kStatCriticalStrike, SaturatedSum(std::min<int64_t>(kDeadlyCap, raised)), 0);
    PrepareSkillDamage(caster, record->sourceDamageWeight, &blow, game, target);
    ApplyHit(game, caster, target);
    D2COMMON_SetUnitStat(caster, kStatCriticalStrike, old, 0);
    // The skill's aura goes onto the caster itself.
    ApplySkillAuraToTarget(game, caster, caster, skill, level, 1, false);
    return 1;
}

// ---- 174 --------------------------------------------------------------------------------

int32_t ElementalBurstStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level,
                             const SkillRecord* record) {
    Unit* target = RefreshedPathTarget(game, caster);
    // With no target, the entry still answers 1, not 0.
    if (target == nullptr) return 1;
    DamageRecord blow{};
    const uint32_t hit = RollAttackHit(target, caster, game, StrikeHitBonus(caster, skill, level, false), 0);
    blow.hitFlags = hit;
    blow.flags |= kRecordFlagStrike;
    // Weapon damage is added first, then prepared with the full weight of 128.
    D2GAME_AddWeaponDamage(game, caster, target, &blow, 0, kFullSourceWeight);
    PrepareSkillDamage(caster, kFullSourceWeight, &blow, game, target);
    ApplyHit(game, caster, target);
    // A missed roll ends the entry with 1 before any burst is built.
    if (hit == 0) return 1;

    ElementalBurstContext context{};
    context.burst.hitFlags = kHitLanded;
    const int32_t radius = Calc(caster, record->auraRangeCalc, skill, level);
    FillElementalBurst(caster, skill, level, record, &context.burst);
    // Set after FillElementalBurst, so the record's burst value replaces whatever that call wrote
    // into this field.
    context.burst.reducibleLengthA = record->burstValue;
    context.params.damage = &context.burst;
    context.params.markChance = Calc(caster, record->calcs[3], skill, level);
    context.params.chainCount = 0;
    context.params.markFrames = record->parameters[4];
    context.params.markRadius = record->parameters[5];
    // The state runs until markFrames frames from now; for example, frame 1000 with 25 mark frames
    // ends at 1025.
    if (IsStateId(record->auraTargetState))
        AddStateList(game, target, caster, kStatListTimed, record->auraTargetState,
                     static_cast<int32_t>(game->frame + static_cast<uint32_t>(context.params.markFrames)),
                     HostStateEndCallback());
    int32_t x = 0, y = 0;
    GetUnitPosition(target, &x, &y);
    SweepRadius(game, caster, x, y, radius, kStrikeSweepFilter,
                reinterpret_cast<const void*>(&MrvnEdge_AreaBurstMarkCallback), &context.params);
    // The burst-centre state on the target is cleared after the sweep.
    D2COMMON_SetUnitState(target, kStateBurstCentre, 0);
    return 1;
}

// ---- 176 --------------------------------------------------------------------------------

int32_t TargetAreaPulse(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    Unit* target = RefreshedPathTarget(game, caster);
    if (target == nullptr) return 1;
    // Held in 64 bits so that scaling by 128 or 256 cannot overflow before SaturatedSum.
    const int64_t c = Calc(caster, record->clientCalcs[1], skill, level);
    const int64_t d = Calc(caster, record->clientCalcs[2], skill, level);
    const int32_t lo = D2COMMON_Ord10121(caster, skill, level, 1);
    const int32_t hi = D2COMMON_Ord11091(caster, skill, level, 1);
    const bool hostile = MrvnOut_D2GAME_CanAttackTarget(caster, target, game) != 0;
    AreaDamageOrHealParams context{};
    // Example: c of 10 gives 1280 against a hostile target and 2560 against a friendly one.
    context.healMinimum = SaturatedSum((hostile ? kHostileScale : kFriendlyScale) * c);
    context.healMaximum = SaturatedSum((hostile ? kHostileScale : kFriendlyScale) * d);
    // A friendly target halves the damage with integer division, so a lo of 7 becomes 3.
    context.damageMinimum = hostile ? lo : lo / 2;
    context.damageMaximum = hostile ? hi : hi / 2;
    int32_t x = 0, y = 0;
    GetUnitPosition(target, &x, &y);
    SweepRadius(game, caster, x, y, Calc(caster, record->auraRangeCalc, skill, level),
                static_cast<uint32_t>(record->auraFilter),
                reinterpret_cast<const void*>(&MrvnEdge_AreaDamageOrHealCallback), &context);
    // The overlay is shown on the target once the pulse has swept.
    D2COMMON_Ord10689(target, record->overlay, kOverlayShown);
    return 1;
}

// ---- 178 --------------------------------------------------------------------------------

int32_t KnockStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    Unit* target = TargetAfterTeleport(game, caster);
    if (target == nullptr) return 0;
    DamageRecord blow{};
    // This strike's attack bonus includes stat 325.
    blow.hitFlags = RollAttackHit(target, caster, game, StrikeHitBonus(caster, skill, level, true), 0);
    // The damage percent and the host's 92360 routine apply only to a landed blow; the preparation
    // below runs either way.
    if ((blow.hitFlags & kHitLanded) != 0) {
        blow.damagePercent = Calc(caster, record->calcs[1], skill, level);
        MrvnOut_D2GAME_Off92360(caster, game, &blow, target, static_cast<uint32_t>(skill),
                                static_cast<uint32_t>(level));
    }
    PrepareSkillDamage(caster, kFullSourceWeight, &blow, game, target);
    // The host's routine is not handed a missing hit.
    if (DamageRecord* hit = FindHitRecord(target, caster)) MrvnOut_D2GAME_Off91B70(hit, caster, game);
    ApplyHit(game, caster, target);
    // The aura goes onto the caster after the hit.
    ApplySkillAuraToTarget(game, caster, caster, skill, level, 1, false);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL DoAlternatingStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord*) { return AlternatingStrike(game, caster, skill, level); });
}

int32_t MRVN_FASTCALL DoSplashStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return SplashStrike(game, caster, skill, level, record); });
}

int32_t MRVN_FASTCALL DoRecoilStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return RecoilStrike(game, caster, skill, level, record); });
}

int32_t MRVN_FASTCALL DoTeleportBlastSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return TeleportBlast(game, caster, skill, level, record); });
}

int32_t MRVN_FASTCALL DoDoubleStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t) {
    // The level argument is unused because DoubleStrike works from the caster's current hit.
    return SkillEntry(game, caster, skill, [&](const SkillRecord*) { return DoubleStrike(game, caster); });
}

int32_t MRVN_FASTCALL DoBoostedStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return BoostedStrike(game, caster, skill, level, record); });
}

int32_t MRVN_FASTCALL DoElementalBurstStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill, [&](const SkillRecord* record) {
        return ElementalBurstStrike(game, caster, skill, level, record);
    });
}

int32_t MRVN_FASTCALL DoTargetAreaPulseSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return TargetAreaPulse(game, caster, skill, level, record); });
}

int32_t MRVN_FASTCALL DoKnockStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return KnockStrike(game, caster, skill, level, record); });
}

}   // namespace mrvn
