// Server do entries that launch rings, circles and spirals, and the strikes
// and finishers that launch them: the ring around the caster (159), the hit
// and its ring (164), the progress-level wall and ring (171, 172), the hit
// and its wandering missiles (175), the full ring (183), the spiral (184)
// and the circle around the target (186).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/MonsterClasses.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/functions/GameCallbacks.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MissileSkillParts.h"
#include "morvane/skills/MissileSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {

// Converts a float to int32 by truncating toward zero. NaN maps to 0, and values past the int32
// limits saturate instead of making the cast undefined; 3.9 gives 3 and -3.9 gives -3.
int32_t TruncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exact in single precision; everything below it truncates within range.
    constexpr float kLimit = 2147483648.0f;
    if (value >= kLimit) return std::numeric_limits<int32_t>::max();
    if (value <= -kLimit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Does the same truncation for doubles. The lower bound is -2147483649.0 because any double above
// it truncates to at least INT32_MIN: -2147483648.5 still casts to -2147483648, while
// -2147483649.0 and below saturate.
int32_t TruncateDouble(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Places point i of count evenly spaced points on a circle, truncating each offset before adding
// it to the centre. count must be nonzero, which CircleMissile ensures. For count 4, i 1 and
// radius 10 the angle is pi/2: cos gives a tiny positive value that truncates to 0 and sin gives
// 10, so the point is (cx, cy + 10).
void CirclePoint(int32_t cx, int32_t cy, int32_t i, int32_t count, double radius, int32_t* x, int32_t* y) {
    const double angle = i * 2.0 * std::numbers::pi / count;
    *x = TruncateDouble(static_cast<double>(cx) + TruncateDouble(std::cos(angle) * radius));
    *y = TruncateDouble(static_cast<double>(cy) + TruncateDouble(std::sin(angle) * radius));
}

namespace {

// Number of frames added to the current game frame for the stat list that StrikeAndRing attaches.
constexpr uint32_t kStrikeListFrames = 6;
constexpr uint32_t kStrikeDamageFlag = 2;
// StrikeAndWander passes this weight to both its weapon-damage and its skill-damage preparation.
constexpr int32_t kWanderWeight = 128;
// Keeps each wandering missile's callback argument within 0..63.
constexpr int32_t kWanderIndexMask = 63;
constexpr int32_t kElementLengthKind = 1;
constexpr uint32_t kFinisherHit = 1;
constexpr int32_t kFinisherValueWord = 1;
// Missile count of the full ring; it is not read from the skill record.
constexpr int32_t kFullRing = 64;
// Progress values above this, or below 1, refuse a finisher; it also bounds the index into
// progressCalcs.
constexpr int32_t kHighestProgress = 3;

// The spiral starts with a budget of 64 steps and a skip chance of 15 in 100, and allows at most
// five skips. Each skip jumps six directions and costs six budget, and eight launches must pass
// before another skip may be rolled. The chance falls by 2 after each skip.
constexpr int32_t kSpiralBudget = 64;
constexpr int32_t kSpiralChance = 15;
constexpr int32_t kSpiralRetries = 5;
constexpr int32_t kSpiralSkipSteps = 6;
constexpr int32_t kSpiralCooldown = 8;
constexpr int32_t kSpiralChanceFall = 2;
constexpr int32_t kSpiralAiKindB = 8;
// The spiral wraps its direction index into 0..63 with this value.
constexpr int32_t kDirections = 64;

// One map-event case for the ring-casting monster class: when game->mapEventSwitch equals value,
// the circle's count is multiplied by countTimes and radiusAdded is added to its radius.
struct CircleSwitch {
    uint8_t value;
    int32_t countTimes;
    int32_t radiusAdded;
};
// The two values differ, so at most one entry applies per cast; with switch 3, a count of 8 and a
// radius of 5 become 24 and 11.
constexpr CircleSwitch kCircleSwitches[] = {{2, 2, 3}, {3, 3, 6}};

int32_t LevelValue(int32_t missileClass, int32_t level) { return D2COMMON_GetMissileLevelValue(missileClass, level); }

// Clamps a 64-bit sum or product into int32, so callers can add or multiply calc results without
// wrapping.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A prepared hit's element value: +0x28 scaled by +0x2C over the skill's
// element length, in single precision (the length 0 keeps +0x28).
int32_t ElementValue(const DamageRecord& damage, int32_t length) {
    // A length of 0 would divide by zero, so the prepared value is returned untouched.
    if (length == 0) return damage.field28;
    const float share = static_cast<float>(damage.poisonLength) / static_cast<float>(length);
    // With field28 100, poisonLength 50 and length 200, the share is 0.25 and the value 25; the
    // float product is truncated, not rounded.
    return TruncateToInt32(static_cast<float>(damage.field28) * share);
}

// The host's preparation of a hit on `target` by the skill's source weight.
void PrepareHit(GameInstance* game, Unit* caster, const SkillRecord* record, DamageRecord* damage, Unit* target) {
    MrvnOut_D2GAME_PrepareSkillDamage(caster, record->sourceDamageWeight, damage, game, target);
}

// ---- 159 ----------------------------------------------------------------------------

int32_t MissileRing(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // The caster is marked before the missile check, so a record without a valid missile A still
    // marks the caster and returns 0.
    MarkActed(caster);
    const int32_t missileClass = ServerMissile(record, kServerMissileA);
    if (!IsMissileId(missileClass)) return 0;
    // The missile's level value plus calc 3 is summed in 64 bits and saturated before it reaches
    // the ring.
    const int64_t levelValue = int64_t{LevelValue(missileClass, level)} + SkillCalc(caster, record, 2, skill, level);
    // Calc 2 gives the ring's count; the point is passed as (0, 0), with no carried damage.
    SpawnMissileRingServer(game, caster, missileClass, skill, level, Saturate(levelValue),
                           SkillCalc(caster, record, 1, skill, level), 0, 0, nullptr, false, false);
    return 1;
}

// ---- 164 ----------------------------------------------------------------------------

void AttachStrikeList(GameInstance* game, Unit* caster, int32_t value) {
    // The list gets flag 4, the frame six ahead of the current one, and the caster's type and id.
    // A failed allocation leaves the caster without the stat, and the strike goes on.
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag4, game->frame + kStrikeListFrames,
                                            caster->type, caster->unitId);
    if (list == nullptr) return;
    D2COMMON_SetStatListStat(list, kStatStrikeList, value, 0);
    D2COMMON_AttachStatList(caster, list, 1);
}

int32_t StrikeAndRing(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    MarkActed(caster);
    Unit* target = PathTargetOf(caster);
    if (target == nullptr) return 0;
    // One roll serves both damage records below, so the strike and the element value carried by
    // the ring share one hit result.
    const uint32_t hit = RollAttackHit(target, caster, game, D2COMMON_GetSkillHitBonus(caster, skill, level), 0);

    // Calc 1 goes into the strike-list stat, which is attached whatever the roll gave.
    AttachStrikeList(game, caster, SkillCalc(caster, record, 0, skill, level));
    DamageRecord damage{};
    damage.hitFlags = hit;
    // The first record takes the skill's damage, is prepared against the target and applied as the
    // strike itself.
    MrvnOut_D2GAME_AddSkillDamage(static_cast<uint32_t>(skill), caster, &damage, static_cast<uint32_t>(level));
    PrepareHit(game, caster, record, &damage, target);
    D2GAME_ApplySkillHit(game, caster, target);

    // A second, fresh record with the same hit flags is prepared only to read its element value;
    // it is never applied.
    DamageRecord element{};
    element.hitFlags = hit;
    PrepareHit(game, caster, record, &element, target);
    const int32_t length = D2COMMON_Ord10510(caster, skill, level, kElementLengthKind);
    MissileDamageRecord carried{};
    // Minimum and maximum are equal, so each ring missile carries one fixed element value.
    carried.elementMinimum = carried.elementMaximum = ElementValue(element, length);

    // The ring needs the target's path for its centre; without one, the strike still counts and
    // the entry returns 1.
    if (target->path != nullptr) {
        // Missile A at its plain level value, launched around the target's path position with
        // record->parameters[2] as its count (not a calc) and the element value above as carried
        // damage.
        const int32_t missileClass = ServerMissile(record, kServerMissileA);
        SpawnMissileRingServer(game, caster, missileClass, skill, level, LevelValue(missileClass, level),
                               record->parameters[2], target->path->x, target->path->y, &carried, false, false);
    }
    return 1;
}

// ---- 171 and 172 --------------------------------------------------------------------

struct Finisher {
    // The skill's spawn class for the caster; a negative value refuses the finisher.
    int32_t missileClass = 0;
    // Comes from the progress calc; both finishers use it as their missile count.
    int32_t count = 0;
    // The target unit's position, or the path's target point when the path has no target unit.
    int32_t targetX = 0, targetY = 0;
    // Stays zeroed unless the skill is kFinisherDamageSkill.
    MissileDamageRecord damage{};
};

// What both finishers read before they launch; false refuses the cast.
bool PrepareFinisher(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level,
                     Finisher* out) {
    Path* path = caster->path;
    if (path == nullptr) return false;
    Unit* target = D2COMMON_GetPathTargetUnit(path);
    if (target != nullptr)
        GetUnitPosition(target, &out->targetX, &out->targetY);
    else
        out->targetX = path->targetX, out->targetY = path->targetY;

    // Checked before the progress, so a refused spawn class refuses the cast even when the
    // progress is valid.
    out->missileClass = SkillSpawnClass(caster, skill);
    if (out->missileClass < 0) return false;
    const int32_t progress = GetSkillStateStatValue(caster, skill);
    // Progress 1 to 3 picks progressCalcs[0] to [2]; progress 2, for example, reads
    // progressCalcs[1].
    if (progress < 1 || progress > kHighestProgress) return false;
    out->count = CasterCalc(caster, record->progressCalcs[progress - 1], skill, level);
    const int32_t length = D2COMMON_Ord10510(caster, skill, level, kElementLengthKind);

    // Only kFinisherDamageSkill carries element damage on its missiles, from a record prepared
    // with hit flag 1.
    if (skill == kFinisherDamageSkill) {
        DamageRecord damage{};
        damage.hitFlags = kFinisherHit;
        PrepareHit(game, caster, record, &damage, target);
        out->damage.elementMinimum = out->damage.elementMaximum = ElementValue(damage, length);
    }
    return true;
}

int32_t FinisherWall(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    Finisher finisher;
    if (!PrepareFinisher(game, caster, record, skill, level, &finisher)) return 0;
    MissileCreateRecord request =
        CasterMissile(caster, kMissileFlagsWallEnd, finisher.missileClass, skill, level, true);
    CasterPoint(caster, &request.x, &request.y);
    request.valueWord = kFinisherValueWord;
    // GetPerpendicularLineStart gives the first point and the per-missile step. The loop walks
    // them in 64 bits before truncating, so with start (10, 20) and step (1, -1), missile 3 aims
    // at (13, 17).
    int32_t x = 0, y = 0, stepX = 0, stepY = 0;
    GetPerpendicularLineStart(request.x, request.y, finisher.targetX, finisher.targetY, &x, &y, &stepX, &stepY,
                              finisher.count);
    for (int32_t i = 0; i < finisher.count; ++i) {
        request.targetX = static_cast<int32_t>(x + int64_t{stepX} * i);
        request.targetY = static_cast<int32_t>(y + int64_t{stepY} * i);
        // Only missiles the host creates get the finisher's damage stats; a count of 0 or less
        // launches nothing but still reports the cast.
        if (Unit* missile = CreateMissile(game, &request)) AddMissileDamageStats(missile, &finisher.damage);
    }
    return 1;
}

int32_t FinisherRing(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    Finisher finisher;
    if (!PrepareFinisher(game, caster, record, skill, level, &finisher)) return 0;
    // The ring is centred on the finisher's target point, with the progress count and the
    // finisher's damage record.
    SpawnMissileRingServer(game, caster, finisher.missileClass, skill, level, LevelValue(finisher.missileClass, level),
                           finisher.count, finisher.targetX, finisher.targetY, &finisher.damage, false, false);
    return 1;
}

// ---- 175 ----------------------------------------------------------------------------

int32_t StrikeAndWander(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // Unlike the other strikes, this one does not mark the caster as acted.
    Unit* target = PathTargetOf(caster);
    if (target == nullptr) return 0;
    // The skill's hit bonus and the caster's hit-bonus stat are summed in 64 bits and saturated
    // for the roll.
    const int64_t bonus =
        int64_t{D2COMMON_GetSkillHitBonus(caster, skill, level)} + D2COMMON_GetUnitStat(caster, kStatHitBonus, 0);
    DamageRecord damage{};
    damage.flags = kStrikeDamageFlag;
    damage.hitFlags = RollAttackHit(target, caster, game, Saturate(bonus), 0);
    // The strike is applied before the missile class is checked, so a record without a valid
    // missile A still lands the hit but returns 0.
    D2GAME_AddWeaponDamage(game, caster, target, &damage, 0, kWanderWeight);
    MrvnOut_D2GAME_PrepareSkillDamage(caster, kWanderWeight, &damage, game, target);
    D2GAME_ApplySkillHit(game, caster, target);

    const int32_t missileClass = ServerMissile(record, kServerMissileA);
    if (!IsMissileId(missileClass)) return 0;
    // Calc 2 gives the number of wandering missiles.
    const int32_t count = SkillCalc(caster, record, 1, skill, level);
    MissileCreateRecord request{};
    // All missiles share the volley record aimed at the skill's target; without a target, none is
    // launched and 0 is returned after the strike has landed.
    if (!VolleyTowardsTarget(game, caster, missileClass, skill, level, &request)) return 0;
    request.callback = reinterpret_cast<void*>(&MrvnEdge_WanderingMissileCallback);
    for (int32_t i = 0; i < count; ++i) {
        // Each missile's argument is the caster's seedHigh plus its index, masked to 0..63; with
        // seedHigh 62, four missiles get 62, 63, 0 and 1.
        const uint32_t argument = (static_cast<uint32_t>(i) + caster->seedHigh) & kWanderIndexMask;
        request.callbackArgument = reinterpret_cast<void*>(static_cast<uintptr_t>(argument));
        CreateMissile(game, &request);
    }
    return 1;
}

// ---- 183 ----------------------------------------------------------------------------

int32_t FullRing(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // The ring's centre is the path target's position, or the caster's own point when there is no
    // target.
    int32_t x = 0, y = 0;
    if (Unit* target = PathTargetOf(caster))
        GetUnitPosition(target, &x, &y);
    else
        CasterPoint(caster, &x, &y);
    const int32_t missileClass = ServerMissile(record, kServerMissileA);
    // Always 64 missiles at the plain level value with no carried damage; the first of the two
    // trailing flags is true here, unlike the other rings.
    SpawnMissileRingServer(game, caster, missileClass, skill, level, LevelValue(missileClass, level), kFullRing, x, y,
                           nullptr, true, false);
    return 1;
}

// ---- 184 ----------------------------------------------------------------------------

int32_t SpiralMissile(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    // Only monsters with AI control data can cast the spiral; any other caster is refused.
    if (caster->type != kUnitMonster) return 0;
    const MonsterData* data = MonsterDataOf(caster);
    const MonsterAiControl* ai = data == nullptr ? nullptr : data->aiControl;
    if (ai == nullptr) return 0;
    // AI state14 equal to 8 selects missile B; any other value selects missile A.
    const int32_t missileClass =
        ServerMissile(record, ai->state14 == kSpiralAiKindB ? kServerMissileB : kServerMissileA);
    // The AI's state18 seeds the sequence, and the low six bits of its first value pick the
    // starting direction.
    uint32_t sequence = NextSequenceValue(static_cast<uint32_t>(ai->state18));
    int32_t index = static_cast<int32_t>(sequence & (kDirections - 1));

    // Plain flags, no source and the caster's point as origin; only the target changes per launch.
    MissileCreateRecord request = CasterMissile(caster, kMissileFlagsPlain, missileClass, skill, level, false);
    CasterPoint(caster, &request.x, &request.y);
    const int32_t* directionX = CellTarget<int32_t>(D2GAME_DirectionVectorX);
    const int32_t* directionY = CellTarget<int32_t>(D2GAME_DirectionVectorY);
    // Each launch costs one unit of budget and each skip six. With no skip, all 64 directions fire
    // once in order from the start index; one skip leaves 58 launches.
    int32_t budget = kSpiralBudget, chance = kSpiralChance, retries = kSpiralRetries, cooldown = 0;
    while (budget > 0) {
        // A skip is rolled only while retries remain and the cooldown has run out, so at most five
        // skips happen, at chances 15, 13, 11, 9 and 7.
        if (retries > 0 && cooldown == 0) {
            sequence = NextSequenceValue(sequence);
            // Taken as signed: a negative value's remainder is below any chance.
            if (static_cast<int32_t>(sequence) % 100 < chance) {
                // A skip jumps six directions ahead without firing them; taken with less than six
                // budget left, it drives the budget below zero and ends the loop.
                index = (index + kSpiralSkipSteps) % kDirections;
                cooldown = kSpiralCooldown;
                --retries;
                chance -= kSpiralChanceFall;
                budget -= kSpiralSkipSteps;
                continue;
            }
        }
        // The direction tables' entries at the index become the missile's target values, and each
        // created missile is broadcast to clients.
        request.targetX = directionX[index];
        request.targetY = directionY[index];
        if (Unit* missile = CreateMissile(game, &request)) BroadcastUnitToClients(missile, game);
        index = (index + 1) % kDirections;
        // The cooldown counts down only on launches, never on skips.
        if (cooldown > 0) --cooldown;
        --budget;
    }
    return 1;
}

// ---- 186 ----------------------------------------------------------------------------

int32_t CircleMissile(GameInstance* game, Unit* caster, const SkillRecord* record, int32_t skill, int32_t level) {
    int32_t tx = 0, ty = 0;
    // Without a skill target, the circle is centred at (0, 0).
    if (!SkillTarget(game, caster, &tx, &ty)) tx = 0, ty = 0;
    // Calc 1 and calc 2 are the count and the radius, held in 64 bits so the map-event multiply
    // and add cannot wrap.
    int64_t count = SkillCalc(caster, record, 0, skill, level);
    int64_t radius = SkillCalc(caster, record, 1, skill, level);
    if (caster->type == kUnitMonster && caster->classId == kMonsterClassRingCaster)
        for (const CircleSwitch& entry : kCircleSwitches)
            if (game->mapEventSwitch == entry.value) {
                count *= entry.countTimes;
                radius += entry.radiusAdded;
            }
    const int32_t n = Saturate(count);
    // A count of 0 or less launches nothing but still reports the cast, and keeps CirclePoint from
    // dividing by zero.
    if (n <= 0) return 1;
    MissileCreateRecord request =
        CasterMissile(caster, kMissileFlagsPlain, ServerMissile(record, kServerMissileA), skill, level, false);
    for (int32_t i = 0; i < n; ++i) {
        // Each missile's origin is its circle point, and the target fields stay zero from
        // CasterMissile; with n 8, the points lie every 45 degrees.
        CirclePoint(tx, ty, i, n, static_cast<double>(radius), &request.x, &request.y);
        if (Unit* missile = CreateMissile(game, &request)) BroadcastUnitToClients(missile, game);
    }
    return 1;
}

}   // namespace

// Each do entry hands its body to SkillEntry as a lambda that captures the arguments by reference
// and receives the skill's record, and returns whatever SkillEntry returns.
int32_t MRVN_FASTCALL DoMissileRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return MissileRing(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoStrikeAndRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return StrikeAndRing(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoFinisherWallSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return FinisherWall(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoFinisherRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return FinisherRing(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoStrikeAndWanderMissilesSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return StrikeAndWander(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoFullRingSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return FullRing(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoSpiralMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return SpiralMissile(game, caster, record, skill, level); });
}

int32_t MRVN_FASTCALL DoCircleMissileSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return CircleMissile(game, caster, record, skill, level); });
}

}   // namespace mrvn
