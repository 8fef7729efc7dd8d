// The unit events that deal or move damage: returned damage, the bleeding
// wound, a fraction of the current life and mana absorb.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/UnitEventTypes.h"
#include "morvane/events/AreaEventCallbacks.h"
#include "morvane/events/UnitEventCallbacks.h"
#include "morvane/events/UnitEventParts.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/CombatDamage.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedStates.h"

namespace mrvn {
namespace {

using unit_events::KeyStat;

constexpr int32_t kShownLifeTaken = 147;
constexpr int32_t kFullResistance = 100;
constexpr int32_t kPlayerBleedResistCap = 50;
constexpr int32_t kBleedBase = 25;
constexpr int32_t kBleedPerStrength = 5;
constexpr int32_t kPetBleedDivisor = 4;
constexpr int32_t kManaAbsorbElements = 8;
constexpr double kManaRatioScale = 16.0;
// The host's level-banded sum takes these five per-band increments.
constexpr int32_t kBleedLevelIncrements[] = {9, 18, 27, 36, 45};

bool IsPlayer(const Unit* unit) { return unit != nullptr && unit->type == kUnitPlayer; }
int32_t Stat(Unit* unit, int32_t stat) { return D2COMMON_GetUnitStat(unit, stat, 0); }
// Negating INT32_MIN would overflow, so it maps to INT32_MAX.
int32_t Negated(int32_t value) { return value == INT32_MIN ? INT32_MAX : -value; }

// ---- returned damage ---------------------------------------------------------------

int32_t AttackerTakesDamage(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key) {
    if (game == nullptr || owner == nullptr || other == nullptr) return 0;
    int32_t fraction = 0;
    // A missile hit needs an owner id and the hit's damage record; the damage then goes to the
    // missile's owner, looked up in the game, scaled by the missile record's share.
    if (other->type == kUnitMissile) {
        if (other->ownerId == 0 || damage == nullptr) return 0;
        const MissileRecord* missile = GetMissileRecord(other->classId);
        if (missile == nullptr) return 0;
        other = FindGameUnit(game, other->ownerId, other->ownerType);
        if (other == nullptr) return 0;
        fraction = missile->damageReturnFraction;
    }
    // The receiver must carry the returned-damage flag, and one whose owner lookup leads to a
    // player is spared.
    if ((other->flags & kUnitFlagTakesReturnedDamage) == 0) return 0;
    if ((other->flags & kUnitFlagOwnerLookup) != 0 && IsPlayer(GetOwnerUnit(other, true))) return 0;
    int32_t amount = KeyStat(owner, key);
    if (amount <= 0) return 0;
    // The share is in 1024ths with a floor of 1: 40 points at a share of 256 give 10, and 3 points
    // at 100 give 0, raised to 1; a share of 0 or less leaves the full amount.
    if (fraction > 0) amount = std::max<int32_t>(1, SaturatedInt32((static_cast<int64_t>(amount) * fraction) >> 10));
    // Players never take returned damage; the test comes after the missile path has already
    // replaced the missile with its owner.
    if (IsPlayer(other)) return 0;

    const auto stat = static_cast<int32_t>(key >> 16);
    DamageRecord returned{};
    returned.hitFlags = kReturnedDamageHitFlags;
    // The amount is multiplied by 256 on its way into the record, and the key's high 16 bits
    // choose which field receives it.
    const int32_t points = SaturatedInt32(static_cast<int64_t>(amount) * 256);
    if (stat == kStatReturnedDamage) {
        returned.physical = points;
        returned.hitClass = kHitClassOfReturnedDamage;
    } else if (stat == kStatReturnedDamage128) {
        returned.returnedAmount = points;
        returned.hitClass = kHitClassOfReturnedDamage128;
    }
    // The pre-apply step runs before the hook, both on the same record, with owner as the source
    // of the returned hit.
    MrvnOut_D2GAME_PreApplyDamage(other, game, owner, 1, &returned);
    ApplyDamageHook(other, game, owner, &returned);
    // Only stat 78 follows up with a bleed roll from owner onto the receiver, without a damage
    // record.
    if (stat == kStatReturnedDamage)
        BleedingWoundEvent(game, kUnitEventHit, owner, other, nullptr, kBleedingWoundKey, 0);
    return 1;
}

// ---- the bleeding wound --------------------------------------------------------------

double DifficultyFactor(const GameInstance* game) {
    // Difficulty 1 gives 6, difficulty 2 gives 4, and 0 or any other value gives 8.
    switch (game->difficulty) {
        case 1: return 6.0;
        case 2: return 4.0;
        default: return 8.0;
    }
}

// The bleed's strength before the target's resistance.
int32_t BleedDamage(GameInstance* game, Unit* owner, Unit* other) {
    // The level is at least 1 for the host's banded sum of the increments.
    const int32_t level = std::max(Stat(owner, kStatLevel), 1);
    int32_t base = SaturatedInt32(int64_t{D2GAME_OffAC940(kBleedLevelIncrements, level)} + kBleedBase);
    int32_t strength = D2COMMON_Ord10910(owner, kStatBleedStrength, 0);
    // Against a player, base and strength keep only factor percent of themselves; with a split
    // state the split part gets half the factor, otherwise the half-bleed monster class gets half.
    if (IsPlayer(other)) {
        const double factor = DifficultyFactor(game);
        base = ScalePercent(base, 100, factor);
        const double ownFactor =
            owner->type == kUnitMonster && owner->classId == kMonsterClassHalfBleed ? factor * 0.5 : factor;
        if (StatList* split = D2COMMON_GetStatListByState(owner, kStateBleedSplit)) {
            const int32_t splitStrength = D2COMMON_GetStatListStat(split, kStatBleedStrength, 0);
            strength =
                SaturatedInt32(int64_t{ScalePercent(SaturatedInt32(int64_t{strength} - splitStrength), 100, factor)} +
                               ScalePercent(splitStrength, 100, factor * 0.5));
        } else {
            strength = ScalePercent(strength, 100, ownFactor);
        }
    }
    return SaturatedInt32(int64_t{base} + int64_t{kBleedPerStrength} * strength);
}

bool StandsInTownArea(Unit* unit) {
    const int32_t level = UnitLevelId(unit);
    return level >= 0 && IsLevelWithTownArea(level) && unit->path != nullptr &&
           IsInTownAreaRectangle(level, unit->path->x, unit->path->y);
}

// What the target takes of the bleed's strength after its resistance less
// the attacker's pierce, where it stands and whose it is.
int32_t BleedTaken(Unit* owner, Unit* other, int32_t strength) {
    int32_t resist = Stat(other, kStatDamageResist);
    const int32_t pierce = SaturatedInt32(int64_t{Stat(owner, kStatPierce)} - OffHandPierceShare(owner));
    // Full resistance ignores pierce; below it pierce is subtracted and a negative result is
    // halved: resist 20 with pierce 60 gives -40, then -20, so 120% of the strength is taken.
    if (resist >= kFullResistance)
        resist = kFullResistance;
    else
        resist = SaturatedInt32(int64_t{resist} - pierce);
    if (resist < 0) resist /= 2;
    int32_t taken = ScalePercent(strength, 100, kFullResistance - static_cast<double>(resist));
    // Players take at most half the strength whatever their resistance and nothing in a town area;
    // a unit owned by a player takes a quarter.
    if (IsPlayer(other)) {
        if (resist > kPlayerBleedResistCap) taken = ScalePercent(strength, 100, kPlayerBleedResistCap);
        if (StandsInTownArea(other)) taken = 0;
    } else if (IsPlayer(GetOwnerUnit(other, true))) {
        taken /= kPetBleedDivisor;
    }
    return taken;
}

int32_t BleedingWound(GameInstance* game, Unit* owner, Unit* other, uint32_t key) {
    if (owner == nullptr || game == nullptr || other == nullptr) return 0;
    const int32_t chance = KeyStat(owner, key);
    // The key's stat is a percent chance: a roll of 0 to 99 below it bleeds, and a chance of 0 or
    // less never rolls.
    if (chance <= 0 || NextUnitRandom(owner) % 100 >= static_cast<uint32_t>(chance)) return 0;
    int32_t taken = BleedTaken(owner, other, BleedDamage(game, owner, other));

    // Meter credit for a fresh or stacked bleed is 5/256 of the taken amount.
    const int32_t perFrame = SaturatedInt32(int64_t{taken} * 5 / 256);
    int32_t meter = perFrame;
    int32_t count = 1;
    // A bleed from the same owner already running either stacks, up to three, or at three keeps
    // its count and credits the meter with the elapsed share: 25 frames left of 125 give 80% of
    // taken.
    if (StatList* running = FindStatListNodeFor(other, kStateBleeding, owner)) {
        count = D2COMMON_GetStatListStat(running, kStatBleedingCount, 0);
        if (count < kBleedingMaximumCount) {
            // The running list's amount is negative: the bleeds add up.
            taken = SaturatedInt32(int64_t{taken} - D2COMMON_GetStatListStat(running, kStatLifePerFrame, 0));
            D2COMMON_SetStatListStat(running, kStatLifePerFrame, Negated(taken), 0);
            ++count;
        } else {
            // The frames left, never negative once the expiry has passed.
            const int64_t left = std::clamp<int64_t>(
                static_cast<int64_t>(static_cast<uint32_t>(running->expiryFrame)) - game->frame, 0, kBleedingFrames);
            meter = ScalePercent(taken, 100, static_cast<double>(kBleedingFrames - left) / kBleedingFrames);
        }
    }
    // The meter counts only for a player owner; the frame stamp marks the last credit.
    if (PlayerData* player = IsPlayer(owner) ? PlayerDataOf(owner) : nullptr) {
        player->meterDamage = SaturatedInt32(int64_t{player->meterDamage} + meter);
        player->meterLastFrame = static_cast<int32_t>(game->frame);
    }
    // The timed state carries the negated total as life per frame for 125 frames; the count is
    // written only onto a list the host returns.
    TimedStateParams params{};
    params.caster = owner;
    params.target = other;
    params.skillId = 0;
    params.skillLevel = 1;
    params.duration = kBleedingFrames;
    params.statId = kStatLifePerFrame;
    params.statValue = Negated(taken);
    params.stateId = kStateBleeding;
    params.endCallback = nullptr;
    if (StatList* list = ApplyTimedState(params)) D2COMMON_SetStatListStat(list, kStatBleedingCount, count, 0);
    return 1;
}

// ---- a fraction of the current life ---------------------------------------------------

UnitSkill* ActiveSmiteSkill(Unit* unit) {
    UnitSkill* skill = D2COMMON_GetUnitActiveSkill(unit);
    return skill != nullptr && skill->record != nullptr && skill->record->id == kSmiteSkill ? skill : nullptr;
}

// Players give 10 and non-monsters 8; monsters give 8, or 10 when ordinal 11104 answers nonzero,
// else with ordinal 10278 nonzero the missing life percent squared plus 80 (half life: 50 x 50 +
// 80 = 2580); the host's level factor then adds that percent of the divisor, so 8 with a factor of
// 50 becomes 12.
double LifeDivisor(Unit* other) {
    if (other->type == kUnitPlayer) return 10.0;
    if (other->type != kUnitMonster) return 8.0;
    double divisor = 8.0;
    if (D2COMMON_Ord11104(other) != 0) {
        divisor = 10.0;
    } else if (D2COMMON_Ord10278(other) != 0) {
        const double missing = 100.0 - D2COMMON_GetUnitLifePercent(other);
        divisor = missing * missing + 80.0;
    }
    const auto level = static_cast<uint32_t>(std::max(Stat(other, kStatMonsterLevel), 1));
    if (const auto factor = static_cast<int32_t>(MrvnOut_D2GAME_OffAF5F0(level)); factor != 0)
        divisor += ScalePercent(TruncatedInt32(divisor), 100, factor);
    return divisor;
}

int32_t LifeFraction(GameInstance* game, Unit* owner, Unit* other, DamageRecord* damage, uint32_t key) {
    if (game == nullptr || owner == nullptr || other == nullptr) return 0;
    Unit* ownerOwner = GetOwnerUnit(owner, true);
    // Between a player-owned unit and a player nothing happens when either stands in a protected
    // area.
    if (IsPlayer(other) && IsPlayer(ownerOwner) && IsEitherUnitInProtectedArea(ownerOwner, other, game)) return 0;
    UnitSkill* skill97 = ActiveSmiteSkill(owner);
    int32_t bonus = 0;
    // With smite active, its third calc adds to the chance and its fourth divides the divisor, so
    // a calc of 50 makes the divisor 1.5 times smaller and the share larger.
    if (skill97 != nullptr)
        bonus = D2COMMON_EvaluateSkillCalc(owner, skill97->record->calcs[2], kSmiteSkill, skill97->level);
    const int64_t chance = int64_t{KeyStat(owner, key)} + bonus;
    if (chance < 1 || NextUnitRandom(owner) % 100 >= chance) return 0;

    double divisor = LifeDivisor(other);
    if (skill97 != nullptr)
        divisor /=
            D2COMMON_EvaluateSkillCalc(owner, skill97->record->calcs[3], kSmiteSkill, skill97->level) / 100.0 + 1.0;
    // A large negative calc or host factor can leave nothing to divide by.
    if (!(divisor > 0.0) || !std::isfinite(divisor)) return 0;
    // Life is read as unsigned, so a negative stat becomes a large value.
    const double life = static_cast<uint32_t>(Stat(other, kStatLife));
    const double share = life / divisor;
    const int32_t resist = Stat(other, kStatDamageResist);
    if (resist >= kFullResistance) return 0;
    // Resistance takes its percent off the share and negative resistance adds to it; life falling
    // below 1 becomes 0 and marks the hit as killing when a damage record exists.
    const double taken = share - ScalePercent(TruncatedInt32(share), 100, resist);
    int32_t newLife = TruncatedInt32(life - taken);
    if (newLife < 1) newLife = 0;
    D2COMMON_SetUnitStat(other, kStatLife, newLife, 0);
    if (newLife == 0 && damage != nullptr) damage->hitFlags |= kHitTargetDied;
    if (taken > 0) {
        if (PlayerData* player = IsPlayer(ownerOwner) ? PlayerDataOf(ownerOwner) : nullptr;
            player != nullptr && player->meterSampleCount != 0) {
            player->meterDamage = TruncatedInt32(player->meterDamage + taken / 256.0);
            player->meterLastFrame = static_cast<int32_t>(game->frame);
        }
        D2COMMON_Ord10689(other, kShownLifeTaken, 0);
    }
    return 1;
}

// ---- mana absorb ---------------------------------------------------------------------

int32_t ManaAbsorb(Unit* owner, Unit* other, DamageRecord* damage, int32_t skill, int32_t level) {
    if (owner == nullptr || damage == nullptr) return 0;
    const SkillRecord* record = AcceptedSkillRecord(skill);
    // The skill's aura state must be running on the owner, or nothing is absorbed.
    if (record == nullptr || !IsStateId(record->auraState)) return 0;
    if (D2COMMON_GetStatListByState(owner, record->auraState) == nullptr) return 0;
    const int32_t percent = D2COMMON_EvaluateSkillCalc(owner, record->calcs[0], skill, level);
    if (percent <= 0) return 0;
    int32_t mana = Stat(owner, kStatMana);
    const auto ratio =
        static_cast<uint32_t>(std::max(D2COMMON_EvaluateSkillCalc(owner, record->calcs[1], skill, level), 1));
    // Against no target, or a monster for which ordinal 11104 answers 0, every element is
    // absorbed; otherwise only elements whose flag is set.
    const bool all = other == nullptr || (other->type == kUnitMonster && D2COMMON_Ord11104(other) == 0);

    const ManaAbsorbElement* elements = &MRVN_HOST_VARIABLE(D2GAME_OffFC3E8);
    int64_t sum = 0;
    for (int i = 0; i < kManaAbsorbElements; ++i) {
        if (elements[i].flag == 0 && !all) continue;
        int32_t* amount = DamageAmountAt(damage, elements[i].amountOffset);
        if (amount == nullptr || *amount <= 0) continue;
        // Each element gives up at most percent of itself and at most what the mana pays for at
        // ratio / 16 mana per point: mana 100, ratio 32 and 400 damage at 50% absorb min(200, 50)
        // = 50 and cost 100 mana, leaving nothing for later elements.
        const int32_t absorbed =
            std::min(ScalePercent(*amount, 100, percent), ScalePercent(mana, ratio, kManaRatioScale));
        *amount = SaturatedInt32(int64_t{*amount} - absorbed);
        sum += absorbed;
        mana = SaturatedInt32(int64_t{mana} - ScalePercent(absorbed, 16, ratio));
        if (mana < 1) mana = 0;
    }
    D2COMMON_SetUnitStat(owner, kStatMana, std::max(mana, 0), 0);
    const DataTables* tables = GameDataTables();
    // The display event needs a target, something absorbed and an event index below the table's
    // bound; the byte read at the target's position is added to the index.
    if (other != nullptr && sum > 0 && tables != nullptr && record->eventStateIndex < tables->skillEventBound) {
        void* at = D2COMMON_Ord10192(owner, D2GAME_GetUnitX(other), D2GAME_GetUnitY(other));
        const auto shown = static_cast<uint8_t>(D2COMMON_Ord10266(at));
        D2COMMON_Ord10689(owner, record->eventStateIndex + shown, 0);
    }
    return 1;
}

}   // namespace

// The wrappers drop the event type and the arguments their rule does not read.
int32_t MRVN_FASTCALL AttackerTakesDamageEvent(GameInstance* game, int32_t, Unit* owner, Unit* other,
                                               DamageRecord* damage, uint32_t key, int32_t) {
    return AttackerTakesDamage(game, owner, other, damage, key);
}

int32_t MRVN_FASTCALL BleedingWoundEvent(GameInstance* game, int32_t, Unit* owner, Unit* other, DamageRecord*,
                                         uint32_t key, int32_t) {
    return BleedingWound(game, owner, other, key);
}

int32_t MRVN_FASTCALL LifeFractionEvent(GameInstance* game, int32_t, Unit* owner, Unit* other, DamageRecord* damage,
                                        uint32_t key, int32_t) {
    return LifeFraction(game, owner, other, damage, key);
}

int32_t MRVN_FASTCALL ManaAbsorbEvent(GameInstance*, int32_t, Unit* owner, Unit* other, DamageRecord* damage,
                                      uint32_t skill, int32_t level) {
    return ManaAbsorb(owner, other, damage, static_cast<int32_t>(skill), level);
}

}   // namespace mrvn
