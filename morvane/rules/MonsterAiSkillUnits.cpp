// The AI of units made by skills: row 102's patrolling unit, which walks
// between two points and hits around itself until its end frame, and row
// 106's setup of a summoned pet, which takes its skills from its owner.
// Both act for every monster of their AI kinds; no host function is behind them.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/MonsterAi.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t FrameAfter(const GameInstance* game, int32_t frames) { return Saturated(int64_t{game->frame} + frames); }

// ---- row 102: the patrolling unit -----------------------------------------------------------------

constexpr int32_t kFirstHitAfter = 6;
constexpr int32_t kHitEvery = 12;
constexpr int32_t kIdleWithoutRoute = 3;
constexpr int32_t kIdleWhenStuck = 1;
constexpr int32_t kPatrolSpeed = 15;
constexpr int32_t kPatrolSpeed20 = 20;
constexpr int32_t kPatrolPathFlags = 4;
constexpr int32_t kPatrolValue7 = 1;

// What one patrol turn works with: the skill of slot 0, its record and
// level, and the unit the hits are counted for (the owner, else the unit).
struct PatrolSkill {
    int32_t id;
    const SkillRecord* record;
    int32_t level;
    Unit* source;
};

void HitAround(GameInstance* game, Unit* m, const PatrolSkill& skill) {
    AreaSkillHitParams hit{};
    hit.skill = skill.record->sourceDamageWeight;
    hit.damagePercent = 0;
    hit.attackBonus = D2COMMON_GetSkillHitBonus(skill.source, skill.id, skill.level);
    hit.rollHit = 1;
    hit.flags = skill.record->hitFlags;
    hit.hitFlags = static_cast<uint16_t>(skill.record->resultFlags);   // flag bits: zero-extended
    hit.field18 = skill.record->hitClass;
    hit.divisor = 1;
    hit.skillId = skill.id;
    hit.skillLevel = skill.level;
    hit.source = skill.source;
    const int32_t radius = D2COMMON_EvaluateSkillCalc(skill.source, skill.record->auraRangeCalc, skill.id, skill.level);
    MrvnOut_D2GAME_ForEachUnitInRadius(game, m, 0, 0, static_cast<uint32_t>(radius), kAreaSweepFilter,
                                       reinterpret_cast<void*>(&MrvnEdge_AreaSkillHitCallback), &hit, 0);
}

// The first turn's companion unit made by the host for the skill, linked to
// the patrolling unit, which gains the owner's attack rating and hit bonus.
// The record's 16-bit missile goes sign-extended (-1 stays none; not
// confirmed against the host).
void SpawnCompanion(GameInstance* game, Unit* m, const PatrolSkill& skill) {
    int32_t x = 0, y = 0;
    GetUnitPosition(m, &x, &y);
    auto* made = reinterpret_cast<Unit*>(static_cast<uintptr_t>(
        MrvnOut_D2GAME_OffA0000(skill.source, game, static_cast<uint32_t>(skill.id), static_cast<uint32_t>(skill.level),
                                static_cast<uint32_t>(int32_t{skill.record->serverMissiles[0]}),
                                static_cast<uint32_t>(x), static_cast<uint32_t>(y))));
    if (made == nullptr) return;
    D2COMMON_LinkUnitToUnit(made, m);
    Unit* o = skill.source;
    D2COMMON_AddUnitStat(m, kStatAttackRate, D2COMMON_Ord10621(o), 0);
    int64_t percent = int64_t{D2COMMON_GetUnitStat(o, kStatAttackRatingPercent, 0)} +
                      D2COMMON_GetSkillHitBonus(o, skill.id, skill.level);
    // The weapon's share as the hit chance reads it (the values around the
    // owner and weapon not confirmed against the host).
    if (Unit* weapon = D2GAME_Off372C0(o)) percent += D2COMMON_Ord10804(0, o, o, weapon, 0, 0);
    D2COMMON_AddUnitStat(m, kStatAttackRatingPercent, Saturated(percent), 0);
}

AiTurn Row102(GameInstance* game, Unit* m, MonsterAiContext* context, const MonsterClassRecord* record) {
    MonsterAiControl* control = context != nullptr ? context->control : nullptr;
    if (game == nullptr || control == nullptr) return AiTurn::kDone;
    PatrolSkill skill{record->skills[0], GetSkillRecord(record->skills[0]), 0, nullptr};
    UnitSkill* entry = D2COMMON_GetUnitSkill(m, skill.id, -1);
    if (skill.record == nullptr || entry == nullptr) {
        RequestHostRemoval(game, m);
        return AiTurn::kDone;
    }
    skill.level = D2COMMON_GetSkillLevel(m, entry, 1);
    if (control->state14 < 0)
        control->state14 =
            FrameAfter(game, D2COMMON_EvaluateSkillCalc(m, skill.record->calcs[3], skill.id, skill.level));
    Unit* owner = GetOwnerUnit(m, false);
    skill.source = owner != nullptr ? owner : m;

    const int64_t frame = game->frame;
    if (frame > control->state14) {
        if (frame >= control->state1C) HitAround(game, m, skill);
        RequestHostRemoval(game, m);
        return AiTurn::kDone;
    }
    if (control->state1C == 0) {
        SpawnCompanion(game, m, skill);
        control->state1C = FrameAfter(game, kFirstHitAfter);
    }
    const auto* route =
        reinterpret_cast<const AiPatrolRoute*>(static_cast<uintptr_t>(static_cast<uint32_t>(control->state20)));
    if (route == nullptr) {
        IdleFor(game, m, kIdleWithoutRoute);
        return AiTurn::kDone;
    }
    if (MonsterMovement* movement = MonsterDataOf(m)->movement) {
        movement->field18 = kPatrolSpeed;
        movement->field20 = kPatrolSpeed20;
    }
    const bool towardsA = control->state18 == 0;
    if (WalkToPoint(game, m, towardsA ? route->ax : route->bx, towardsA ? route->ay : route->by, kPatrolValue7,
                    kPatrolPathFlags) != 0)
        return AiTurn::kDone;
    control->state18 = towardsA ? 1 : 0;
    if (frame >= control->state1C) {
        HitAround(game, m, skill);
        control->state1C = FrameAfter(game, kHitEvery);
    }
    D2COMMON_Ord10143(skill.source);
    if (WalkToPoint(game, m, towardsA ? route->bx : route->ax, towardsA ? route->by : route->ay, kPatrolValue7,
                    kPatrolPathFlags) == 0)
        IdleFor(game, m, kIdleWhenStuck);
    return AiTurn::kDone;
}

// ---- row 106, field +4: a summoned pet takes its owner's skills ---------------------------------------

constexpr int32_t kSummonSkillEntries = 5;

// The left and right skill: the first skill of the unit's list, else skill 0
// (given to it when it lacks it).
void SetHandSkills(Unit* m) {
    int32_t id = kAttackSkill;
    const UnitSkill* first = D2COMMON_Ord10947(m);
    if (first != nullptr && first->record != nullptr) {
        id = first->record->id;
    } else if (D2COMMON_Ord10708(m, kAttackSkill, -1) == nullptr) {
        D2COMMON_AssignSkill(m, kAttackSkill, 1, 0, nullptr, 0);
    }
    D2COMMON_SetLeftSkill(m, id, -1);
    D2COMMON_SetRightSkill(m, id, -1);
}

void TakeOwnerSkills(Unit* m, Unit* owner, int32_t summonSkill, int32_t level) {
    const int32_t playerClass = owner->classId;
    const int32_t count = D2COMMON_Ord11120(playerClass);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t skill = D2COMMON_Ord10044(playerClass, i);
        if (MrvnOut_D2GAME_OffA3D60(owner, static_cast<uint32_t>(skill), m) == 0) continue;
        const auto skillLevel = static_cast<int32_t>(
            MrvnOut_D2GAME_OffA3D00(static_cast<uint32_t>(skill), owner, static_cast<uint32_t>(level)));
        D2COMMON_AssignSkill(m, skill, skillLevel, 0, nullptr, 0);
    }
    const SkillRecord* record = GetSkillRecord(summonSkill);
    if (record == nullptr) return;
    for (int k = 0; k < kSummonSkillEntries; ++k) {
        const int16_t id = record->summonSkills[k];
        if (id == kNoSkill) continue;
        D2COMMON_AssignSkill(m, id, D2COMMON_EvaluateSkillCalc(owner, record->summonSkillCalcs[k], summonSkill, level),
                             0, nullptr, 0);
    }
}

// The control record is read from monster data +0x28, the same record the
// turns reach through their context (which value the host hands the setup
// as its third is not confirmed against the host).
AiTurn Setup106(GameInstance* game, Unit* m, MonsterAiContext*, const MonsterClassRecord* record) {
    MonsterAiControl* control = MonsterDataOf(m)->aiControl;
    if (control == nullptr) return AiTurn::kDone;
    control->state14 = 0;
    control->state18 = 0;
    control->state1C = 1;
    int32_t level = 1;
    Unit* owner =
        control->hasOwner != 0 && game != nullptr ? FindGameUnit(game, control->ownerId, control->ownerType) : nullptr;
    if (owner != nullptr && owner->type != kUnitPlayer) owner = nullptr;
    const int32_t summonSkill = AiWord<0x80>(record);
    if (owner != nullptr)
        if (UnitSkill* entry = D2COMMON_GetUnitSkill(owner, summonSkill, -1)) {
            level = D2COMMON_GetSkillLevel(owner, entry, 1);
            control->state1C = level;
        }
    SetHandSkills(m);
    if (owner != nullptr) TakeOwnerSkills(m, owner, summonSkill, level);
    return AiTurn::kDone;
}

}   // namespace

void MRVN_FASTCALL MonsterAiOverride102(GameInstance* game, Unit* monster, MonsterAiContext* context) {
    RunAiTurn(&Row102, nullptr, game, monster, context);
}

void MRVN_FASTCALL MonsterAiSetup106(GameInstance* game, Unit* monster, MonsterAiContext* context) {
    RunAiTurn(&Setup106, nullptr, game, monster, context);
}

}   // namespace mrvn
