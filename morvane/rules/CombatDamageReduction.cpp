// The per-element damage reduction of a hit and the record clean-ups the host
// runs before it. The element table is host data: its amount offset, its
// flat-reduction index and its stat ids are checked before use, and an entry
// that fails answers as "no such stat" (or, for the amount, as no damage).
#include <algorithm>
#include <climits>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/CombatDamage.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kResistCeiling = 100;
constexpr int32_t kResistFloor = -100;

// A stat id from the element table: one the stat table holds, or none.
bool IsStat(int32_t stat) { return stat >= 0 && GetItemStatCostRecord(stat) != nullptr; }

int32_t StatOrZero(Unit* unit, int32_t stat) {
    return unit != nullptr && IsStat(stat) ? D2COMMON_GetUnitStat(unit, stat, 0) : 0;
}

bool HasState(Unit* unit, int32_t state) { return unit != nullptr && D2COMMON_GetUnitState(unit, state) != 0; }

bool IsPlayerSide(Unit* unit) {
    Unit* owner = GetOwnerUnit(unit, true);
    return owner != nullptr && owner->type == kUnitPlayer;
}

int32_t Clamp64(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The cap of a player's resistance: 50 physical or 75 without a maximum stat;
// with one, its value + 75 up to 90, or in a town-area level up to 75, 80 or
// 85 by difficulty (a difficulty above 2 counts as 2).
int32_t PlayerResistCap(const DamageElementEntry* element, Unit* defender, GameInstance* game) {
    if (!IsStat(element->maxResistStat)) return element->resistStat == kResistPhysical ? 50 : 75;
    const int32_t raised = Clamp64(static_cast<int64_t>(StatOrZero(defender, element->maxResistStat)) + 75);
    if (!IsUnitInLevelWithTownArea(defender)) return std::min(raised, 90);
    constexpr int32_t kTownCaps[] = {75, 80, 85};
    const int difficulty = game != nullptr ? std::min<int>(game->difficulty, 2) : 0;
    return std::min(raised, kTownCaps[difficulty]);
}

// Adds the meter's share of the amount to a player attacker's damage dealt.
// The product is 64-bit, a negative duration counts as 0 and the sum stops at
// the int32 limit, so a meter never goes down.
void CountDamageMeter(const DamageElementEntry* element, const DamageReductionContext* context, int32_t amount) {
    GameInstance* game = context->game;
    Unit* owner = GetOwnerUnit(context->attacker, true);
    if (game == nullptr || owner == nullptr || owner->type != kUnitPlayer) return;
    PlayerData* data = PlayerDataOf(owner);
    if (data == nullptr || data->meterSampleCount == 0) return;
    int64_t counted = amount / 256;
    if (element->resistStat == kResistPoison) {
        const DamageRecord* damage = context->damage;
        StatList* running =
            context->defender != nullptr ? D2COMMON_GetStatListByState(context->defender, kStatePoisoned) : nullptr;
        int64_t duration = static_cast<int64_t>(damage->poisonLength) + 1;
        // A running poison no stronger than this one: what is left of it counts.
        // A stronger one counts as no list (not confirmed against the host).
        if (running != nullptr &&
            -static_cast<int64_t>(D2COMMON_GetStatListStat(running, kStatLifePerFrame, 0)) <= amount)
            duration = static_cast<int64_t>(game->frame) + 1 + damage->poisonLength - running->expiryFrame;
        counted *= std::max<int64_t>(duration, 0);
    }
    data->meterDamage =
        Clamp64(std::max<int64_t>(static_cast<int64_t>(data->meterDamage) + counted, data->meterDamage));
    data->meterLastFrame = static_cast<int32_t>(game->frame);
}

// The two linked bosses share a hit on either of their classes while both
// slots hold units: the one hit keeps half, and the other of the two (the
// guardian slot's when the defender has the class of the second slot's
// unit, else the second slot's) loses that half from its life (not below 0)
// unless it is in state 8. A partner that died still counts while its
// record is in the game.
int32_t ShareWithLinkedBoss(const DamageReductionContext* context, int32_t* amount, int32_t value) {
    Unit* defender = context->defender;
    GameInstance* game = context->game;
    if (defender == nullptr || game == nullptr || defender->type != kUnitMonster ||
        (defender->classId != kLinkedBossA && defender->classId != kLinkedBossB))
        return value;
    // The slots keep addresses: each is read only while its unit is still in
    // the game's chains and of a class the slot may hold, so a unit that left
    // or a record the host gave to another unit is no unit.
    Unit* first = KeptGuardian(game);
    Unit* second = KeptBarrierSlot(game, 0);
    if (first == nullptr || second == nullptr) return value;
    value = ScalePercent(value, 100, 50.0);
    *amount = value;
    Unit* other = defender->classId == second->classId ? first : second;
    if (other != defender && !HasState(other, kStateInvulnerable)) {
        const int32_t life = D2COMMON_GetUnitStat(other, kStatLife, 0);
        D2COMMON_SetUnitStat(other, kStatLife, std::max(Clamp64(static_cast<int64_t>(life) - value), 0), 0);
    }
    return value;
}

}   // namespace

int32_t AdjustResistByPierce(int32_t resist, int32_t pierce, Unit* attacker) {
    const int32_t lowered = Clamp64(static_cast<int64_t>(resist) - pierce);
    return lowered < 0 && IsPlayerSide(attacker) ? lowered / 2 : lowered;
}

int32_t GetEffectiveResist(const DamageElementEntry* element, const DamageReductionContext* context) {
    if (element == nullptr || context == nullptr) return 0;
    Unit* defender = context->defender;
    Unit* attacker = context->attacker;
    GameInstance* game = context->game;
    const bool playerRules = context->notPlayerRules == 0;
    const bool inTownArea = IsUnitInLevelWithTownArea(defender);

    int32_t resist = StatOrZero(defender, element->resistStat);
    if (IsStat(element->pierceStat) && !inTownArea && (resist < kResistCeiling || playerRules)) {
        // Physical pierce leaves out what the other hand's weapon adds itself.
        int64_t pierce = StatOrZero(attacker, element->pierceStat);
        if (element->resistStat == kResistPhysical) pierce -= OffHandPierceShare(attacker);
        resist = AdjustResistByPierce(resist, Clamp64(pierce), attacker);
    }
    if (playerRules && element->resistStat != kResistPhysical && element->resistStat != kResistMagic) {
        if (game != nullptr && game->expansion == 0) {
            if (game->difficulty == 1) resist = Clamp64(static_cast<int64_t>(resist) - 20);
            if (game->difficulty == 2) resist = Clamp64(static_cast<int64_t>(resist) - 50);
        } else if (context->resistPenalty != nullptr) {
            resist = Clamp64(static_cast<int64_t>(resist) + *context->resistPenalty);
        }
    }
    if (resist < 1) return std::max(resist, kResistFloor);

    if (playerRules) {
        resist = std::min(resist, PlayerResistCap(element, defender, game));
    } else if (defender != nullptr && defender->type != kUnitPlayer && IsPlayerSide(defender)) {
        resist = std::min(resist, 90);
    }
    if (element->resistStat == kResistPhysical && HasState(attacker, kStatePhysicalToZero) &&
        D2COMMON_Ord10278(defender) == 0 && D2COMMON_Ord10239(defender) != 0)
        return 0;
    return resist;
}

int32_t ApplyAbsorb(const DamageReductionContext* context, int32_t amount, const DamageElementEntry* element) {
    if (context == nullptr || element == nullptr || context->damage == nullptr) return amount;
    Unit* defender = context->defender;
    if (IsUnitInLevelWithTownArea(defender)) return amount;
    const int32_t percent = std::min(StatOrZero(defender, element->percentAbsorbStat), kAbsorbPercentCap);
    const int64_t byPercent = static_cast<int64_t>(amount) * percent / 100;
    const int64_t afterPercent = amount - byPercent;
    const int64_t flat =
        std::min<int64_t>(static_cast<int64_t>(StatOrZero(defender, element->flatAbsorbStat)) * 256, afterPercent);
    DamageRecord* damage = context->damage;
    damage->totalAbsorbed = Clamp64(static_cast<int64_t>(damage->totalAbsorbed) + byPercent + flat);
    return Clamp64(afterPercent - flat);
}

int32_t ApplyDamageReduction(const DamageElementEntry* element, const DamageReductionContext* context, bool flag) {
    if (element == nullptr || context == nullptr) return 0;
    int32_t* amount = DamageAmountAt(context->damage, element->amountOffset);
    if (amount == nullptr) return 0;
    int32_t value = *amount;
    if (value <= 0) {
        *amount = 0;
        return 0;
    }
    const int32_t resist = GetEffectiveResist(element, context);
    if (!flag) {
        const int32_t index = element->flatReductionIndex;
        if (index >= 0 && index < kDamageElements)
            value = std::max(Clamp64(static_cast<int64_t>(value) - context->flatReductions[index]), 0);
    }
    if (value > 0 && !(flag && resist > 0)) {
        if (resist != 0) value = ScalePercent(value, 100, 100.0 - std::min(resist, kResistCeiling));
        if (!flag) value = std::max(ApplyAbsorb(context, value, element), 0);
    }
    *amount = value;
    CountDamageMeter(element, context, value);
    return ShareWithLinkedBoss(context, amount, value);
}

void ClearDamageByClearsLengthsStat(const DamageReductionContext* context) {
    if (context == nullptr || context->damage == nullptr) return;
    DamageRecord* damage = context->damage;
    Unit* defender = context->defender;
    if (defender == nullptr) return;
    if (damage->reducibleLengthA != 0 || damage->reducibleLengthB != 0) {
        const int32_t halving = D2COMMON_GetUnitStat(defender, kStatHalvesLengths, 0);
        if (D2COMMON_Ord10910(defender, kStatClearsLengths, 0) != 0 || halving > 1) {
            damage->reducibleLengthA = 0;
            damage->reducibleLengthB = 0;
        } else if (halving == 1) {
            damage->reducibleLengthA /= 2;
            damage->reducibleLengthB /= 2;
        }
    }
    if (HasState(defender, kStateClearsPoisonLength)) damage->poisonLength = 0;
    if (HasState(defender, kStateClearsAmount18)) damage->state131Amount = 0;
}

void ReduceDamageInTownArea(DamageRecord* damage, uint32_t a, uint32_t b, Unit* defender, bool halve) {
    if (damage != nullptr) {
        if (IsUnitInLevelWithTownArea(defender)) {
            damage->townClearedAmountA = 0;
            damage->townClearedAmountB = 0;
        } else if (halve) {
            damage->townClearedAmountA /= 2;
            damage->townClearedAmountB /= 2;
        }
    }
    MrvnOut_D2GAME_OffDBA40(damage, a, b, defender);
}

}   // namespace mrvn

// Entered through inbound bridges; a fault answers the row's fallback= (Bridges.table).
extern "C" uint32_t MRVN_STDCALL ApplyDamageReduction(mrvn::DamageElementEntry* element,
                                                      mrvn::DamageReductionContext* context, uint32_t flag) {
    return static_cast<uint32_t>(mrvn::ApplyDamageReduction(element, context, flag != 0));
}
extern "C" uint32_t MRVN_STDCALL ClearDamageByClearsLengthsStat(mrvn::DamageReductionContext* context) {
    mrvn::ClearDamageByClearsLengthsStat(context);
    return 0;
}
extern "C" uint32_t MRVN_STDCALL ReduceDamageInTownArea(mrvn::DamageRecord* damage, uint32_t a, uint32_t b,
                                                        mrvn::Unit* defender, uint32_t halve) {
    mrvn::ReduceDamageInTownArea(damage, a, b, defender, halve != 0);
    return 0;
}
