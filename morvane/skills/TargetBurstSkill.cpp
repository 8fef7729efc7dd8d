// Server do entry 55: a burst around the caster's path target whose damage is
// a share of the target's life, handed to the host's own burst callback.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/StatList.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/StateSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

namespace {

constexpr int32_t kSkillValueKind = 1;    // D2Common ordinal 10510's last value
constexpr int32_t kMonsterLifeKind = 1;   // ordinal 11089's kind for the two life values
constexpr int kMonsterStatsWords = 16;    // what ordinal 11089 may fill
constexpr int64_t kMonsterLifeScale = 128;
constexpr int64_t kLargestShare = 100;
constexpr int32_t kSweepHits = 0;

int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The life the burst is measured from: the target's maximum life, or for a
// monster the two life values of its class at its level, scaled as the host
// keeps life.
int32_t BaseLife(GameInstance* game, Unit* target) {
    if (target->type != kUnitMonster) return D2COMMON_Ord10587(target, kStatMaxLife, 0);
    int32_t out[kMonsterStatsWords] = {};
    const int32_t flag = game->monsterLevelFlagA != 0 || game->monsterLevelFlagB != 0 ? 1 : 0;
    D2COMMON_Ord11089(0, target->classId, flag, game->difficulty, D2COMMON_Ord10587(target, kStatLevel, 0),
                      kMonsterLifeKind, out);
    return Saturate((int64_t{out[0]} + out[1]) * kMonsterLifeScale);
}

// lo plus a draw from the target's seed below hi - lo; lo alone when the
// range is empty, which the host's draw does not define.
int32_t DrawDamage(Unit* target, int32_t lo, int32_t hi) {
    const int64_t span = int64_t{hi} - lo;
    if (span <= 0) return lo;
    const uint32_t drawn = MrvnOut_D2GAME_SeedRandom(
        &target->seedLow, static_cast<uint32_t>(std::min<int64_t>(span, std::numeric_limits<int32_t>::max())));
    return Saturate(int64_t{lo} + static_cast<int32_t>(drawn));
}

int32_t TargetBurst(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    MrvnOut_D2GAME_RefreshPathTarget(caster, game);
    Unit* target = PathTargetOf(caster);
    if (target == nullptr || target == caster || D2COMMON_Ord11157(target) == 0) return 0;
    D2COMMON_SetUnitState(target, kStateMarked, 1);
    D2COMMON_RefreshUnit(target);

    const int32_t base = BaseLife(game, target);
    const int32_t reach = CasterCalc(caster, record->auraRangeCalc, skill, level);
    const int32_t lo = ScalePercent(base, 100, CasterCalc(caster, record->calcs[0], skill, level));
    const int32_t hi = ScalePercent(base, 100, CasterCalc(caster, record->calcs[1], skill, level));
    int32_t damage = DrawDamage(target, lo, hi);
    // A stronger caster is not paid more against a weaker target.
    const int32_t targetLevel = D2COMMON_GetUnitStat(target, kStatLevel, 0);
    const int32_t casterLevel = D2COMMON_GetUnitStat(caster, kStatLevel, 0);
    if (targetLevel != 0 && casterLevel < targetLevel)
        damage = ScalePercent(damage, static_cast<uint32_t>(targetLevel), casterLevel);

    DamageRecord hit{};
    hit.physical = damage;
    const int64_t share = CasterCalc(caster, record->calcs[2], skill, level);
    if (share >= 1 && record->elementType != 0) {
        const int64_t p = std::min(share, kLargestShare);
        D2GAME_Off9EFE0(&hit, record->elementType, Saturate(int64_t{damage} * p / 100),
                        D2COMMON_Ord10510(caster, skill, level, kSkillValueKind));
        hit.physical = Saturate(int64_t{hit.physical} * (100 - p) / 100);
    }
    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(skill), caster, &hit, static_cast<uint32_t>(level));
    MrvnOut_D2GAME_Off9F1A0(static_cast<uint32_t>(skill), caster, &hit, static_cast<uint32_t>(level));

    int32_t x = 0, y = 0;
    GetUnitPosition(target, &x, &y);
    const int64_t half = reach / 2;
    AreaTargetBurstParams burst{};
    burst.damage = &hit;
    burst.x = x;
    burst.y = y;
    burst.squaredReach = Saturate(half * half);
    MrvnOut_D2GAME_ForEachUnitInRadius(
        game, caster, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
        static_cast<uint32_t>(Saturate((int64_t{reach} + 1) / 2)), static_cast<uint32_t>(record->auraFilter),
        FromHostWord<void>(static_cast<uint32_t>(BoundAddress(acc::D2GAME_Off4F370))), &burst, kSweepHits);
    return 1;
}

}   // namespace

int32_t MRVN_FASTCALL DoTargetBurstSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return TargetBurst(game, caster, record, skill, level); });
}

}   // namespace mrvn
