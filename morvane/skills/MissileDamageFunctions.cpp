// The server's missile damage entries: each adjusts the damage record the
// host is about to apply (or applies one of its own). Damage arithmetic is
// done in 64 bits and saturated to the int32 range.
#include <algorithm>
#include <cstddef>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatDamageApply.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/rules/StatRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileFunctions.h"

namespace mrvn {

namespace {

constexpr int32_t kStackPenaltyStep = 20;
constexpr int32_t kStackPenaltyFloor = 20;
// The fields the final bonus raises, as byte offsets in the damage record.
constexpr int32_t kFinalBonusFields[] = {0x08, 0x10, 0x1C, 0x20, 0x24, 0x28};

// The skill a missile's data names, with its level and the owner the calcs
// are evaluated for; false when any of them is missing.
struct MissileSkill {
    const SkillRecord* record;
    int32_t skill;
    int32_t level;
    Unit* owner;
};
bool GetMissileSkill(Unit* missile, MissileSkill* out) {
    const MissileData* data = MissileDataOf(missile);
    if (data == nullptr) return false;
    out->skill = data->skillId;
    out->level = data->skillLevel;
    out->record = AcceptedSkillRecord(out->skill);
    out->owner = GetOwnerUnit(missile, false);
    return out->record != nullptr && out->owner != nullptr;
}

int32_t Calc(const MissileSkill& s, int32_t index) {
    return D2COMMON_EvaluateSkillCalc(s.owner, s.record->calcs[index], s.skill, s.level);
}

// a x b, saturated to the int64 range.
int64_t SaturatedProduct(int64_t a, int64_t b) {
    int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

// The damage field falls off with the distance the missile travelled past
// calc1; a negative d raises it instead, up to the int32 maximum.
void Falloff(Unit* missile, DamageRecord* damage) {
    MissileSkill s{};
    if (!GetMissileSkill(missile, &s)) return;
    const int64_t d = SaturatedProduct(Calc(s, 1), static_cast<int64_t>(Calc(s, 0)) - D2COMMON_Ord11018(missile));
    if (d >= 100) {
        damage->directAmount = 0;
        return;
    }
    const int64_t factor = d < INT64_MIN + 100 ? INT64_MAX : 100 - d;
    damage->directAmount = SaturatedInt32(SaturatedProduct(factor, damage->directAmount) / 100);
}

void FinalBonus(Unit* missile, DamageRecord* damage) {
    MissileSkill s{};
    if (!GetMissileSkill(missile, &s)) return;
    const int32_t calc3 = Calc(s, 2);
    if (Calc(s, 1) != D2COMMON_Ord11018(missile) || calc3 <= 0) return;
    for (int32_t offset : kFinalBonusFields)
        if (int32_t* field = DamageAmountAt(damage, offset))
            *field = ScaleUpPercent(static_cast<uint32_t>(*field), static_cast<uint32_t>(calc3));
}

void StackPenalty(Unit* missile, DamageRecord* damage) {
    const int32_t stack = D2COMMON_GetUnitStat(missile, kStatPiercesUsed, 0);
    if (stack < 2) return;
    const int64_t percent =
        std::max<int64_t>(kStackPenaltyFloor, 100 - (static_cast<int64_t>(stack) - 1) * kStackPenaltyStep);
    const DamageElementEntry* elements = CellTarget<DamageElementEntry>(D2GAME_DamageTypeTable);
    if (elements == nullptr) return;
    for (int i = 0; i < kDamageElements; ++i) {
        if (elements[i].inUse == 0) continue;
        // The offset is host data: one that is not a word inside the record is skipped.
        if (int32_t* amount = DamageAmountAt(damage, elements[i].amountOffset))
            *amount = ScalePercent(*amount, 100, static_cast<double>(percent));
    }
}

void PercentLife(GameInstance* game, Unit* missile, Unit* target) {
    MissileRecord* missileRecord = GetMissileRecord(missile->classId);
    if (missileRecord == nullptr) return;
    Unit* owner = GetOwnerUnit(missile, false);
    const int32_t level = D2COMMON_Ord11029(missile->classId, missile);
    const int64_t percent = D2COMMON_Ord10231(missile, owner, missileRecord->damageCalc, missile->classId, level);
    const int32_t amount =
        SaturatedInt32(static_cast<int64_t>(D2COMMON_GetUnitStat(target, kStatMaxLife, 0)) * percent / 100);
    DamageRecord record{};
    record.flags = kDamageDirect;
    record.directAmount = amount;
    record.totalTaken = std::min(D2COMMON_GetUnitStat(target, kStatLife, 0), amount);
    MrvnOut_D2GAME_PreApplyDamage(target, game, owner, 0, &record);
    ApplyDamageHook(target, game, owner, &record);
}

}   // namespace

int32_t ScaleUpPercent(uint32_t value, uint32_t percent) {
    const uint64_t scaled = static_cast<uint64_t>(value) * (100u + static_cast<uint64_t>(percent)) / 100u;
    return scaled > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(scaled);
}

void MRVN_FASTCALL MissileDamageFalloff(GameInstance* game, Unit* missile, Unit* target, DamageRecord* damage) {
    if (game == nullptr || missile == nullptr || target == nullptr || damage == nullptr) return;
    Falloff(missile, damage);
}

void MRVN_FASTCALL MissileDamageFinalBonus(GameInstance* game, Unit* missile, Unit* target, DamageRecord* damage) {
    if (game == nullptr || missile == nullptr || target == nullptr || damage == nullptr) return;
    FinalBonus(missile, damage);
}

void MRVN_FASTCALL MissileDamageStackPenalty(GameInstance* game, Unit* missile, Unit* target, DamageRecord* damage) {
    if (game == nullptr || missile == nullptr || target == nullptr || damage == nullptr) return;
    StackPenalty(missile, damage);
}

// The host's record is not read: the function applies a record of its own.
void MRVN_FASTCALL MissileDamagePercentLife(GameInstance* game, Unit* missile, Unit* target, DamageRecord*) {
    if (game == nullptr || missile == nullptr || target == nullptr) return;
    PercentLife(game, missile, target);
}

}   // namespace mrvn
