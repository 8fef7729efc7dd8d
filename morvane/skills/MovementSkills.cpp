// Server do entries driven across calls by the unit skill's flag word and the
// caster's timed events: the charge (153), the repeating strike (180) and the
// leap (185).
#include <algorithm>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/SkillIds.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/core/ids/StatListFlags.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/functions/MissileRings.h"
#include "morvane/rules/AnimationFrames.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "morvane/rules/CombatHit.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/rules/SkillTableRules.h"
#include "morvane/rules/UnitRules.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/shared/TimedEvents.h"
#include "morvane/skills/MovementParts.h"
#include "morvane/skills/StrikeSkillParts.h"
#include "morvane/skills/StrikeSkills.h"
#include "morvane/skills/SummonSkillParts.h"

namespace mrvn {
namespace {

// The unit skill's flag word of the repeating strike.
constexpr uint32_t kStrikeRepeating = 1;
// Bit 2 of the strike's flag word. When it is set and the stored target is out of reach,
// RepeatingStrike clears the flags and tries the host's next target instead of waiting on the
// animation.
constexpr uint32_t kStrikeAgain = 2;

// A player's take-off speed is this base plus 80 x calc 2, never below the base. For example, calc
// 2 = 5 gives 2816 + 400 = 3216, and calc 2 = -10 gives 2016, which is raised to 2816.
constexpr int32_t kPlayerBaseSpeed = 2816;
constexpr int32_t kPlayerSpeedPerCalc = 80;
// These multiply a monster's class speed: a class speed of 6 takes off at 1536 for the charge and
// 3072 for the leap.
constexpr int32_t kChargeMonsterSpeed = 256;
constexpr int32_t kLeapMonsterSpeed = 512;
// Goes into the area hit context's divisor for every unit the charge's arrival sweep reaches.
constexpr int32_t kChargeDivisor = 3;
// After the charge arrives, its animation-end event comes 4 frames later.
constexpr int32_t kArrivalEventDelay = 4;
// The source tag and line the host's velocity routine takes for its own
// reports; only the text's address goes to the host (not confirmed against the host).
constexpr char kVelocitySourceTag[] = "MovementSkills";
constexpr int32_t kVelocitySourceLine = 0;

// Land's path values. A player gets path type 7 (value and mask from MovementParts.h). Any other
// unit gets value 256, mask 0x3C01 and path type 2.
constexpr int32_t kPlayerLandingPathType = 7;
constexpr int32_t kOtherLandingValue = 256;
constexpr uint32_t kOtherLandingMask = 0x3C01;
constexpr int32_t kOtherLandingPathType = 2;
// While a leap is under way, a monster's animation length is reset to this each call and other
// units restart their animation at frame 10.
constexpr int32_t kInAirMonsterLength = 1536;
constexpr int32_t kInAirAnimationStart = 10;

// The strike's speed grant lives 3 frames, and its stat is (active skill counter / 4) x 20.
constexpr uint32_t kGrantListFrames = 3;
constexpr int32_t kGrantSpeedFactor = 20;
constexpr int32_t kStrikeHitClass = 112;
// A monster's blow always carries result 9. A player's blow carries the rolled hit result with bit
// 8 added.
constexpr uint32_t kMonsterStrikeResult = 9;
constexpr uint32_t kPlayerStrikeResultBit = 8;
constexpr int32_t kStrikeOverlay = 147;
// Caps AttackSpeed, so a speed-up can never push the rate past 256.
constexpr int32_t kFullAnimationRate = 256;

// The sum is unsigned, so a frame counter near its top wraps around instead of overflowing.
uint32_t FrameAfter(const GameInstance* game, int32_t frames) { return game->frame + static_cast<uint32_t>(frames); }

// Removes the caster's events of this kind before scheduling one, so an earlier event of the kind
// does not stay queued next to the new one.
void ReplaceEvents(GameInstance* game, Unit* caster, int16_t kind, int32_t delay, int32_t value) {
    RemoveTimedEventsOfKind(game, caster, kind);
    ScheduleUnitEvent(game, caster, kind, static_cast<int32_t>(FrameAfter(game, delay)), nullptr, value, 0);
}

// ---- the take-off of the charge and the leap ---------------------------------------------

// The path towards the skill's stored point at the caster's speed; false
// (after the flags and the collision mask were set) without a point, a
// monster's class record or a speed rule for the caster's type.
bool StartMovement(Unit* caster, UnitSkill* active, int32_t skill, int32_t level, const SkillRecord* record,
                   int32_t monsterSpeedFactor) {
    // Checked here because TakeOffToStoredPoint uses the path without testing it.
    if (caster->path == nullptr) return false;
    const MovementSpeeds speeds{monsterSpeedFactor, kPlayerBaseSpeed, kPlayerSpeedPerCalc};
    // NoPoint and NoSpeed both give false, after flags 0x1101 and collision mask 0 have already
    // been set.
    return TakeOffToStoredPoint(caster, active, record, skill, level, speeds, kVelocitySourceTag,
                                kVelocitySourceLine) == TakeOff::Started;
}

// A ring of the skill's missile around (x, y) when it is a missile and the count is above 0.
void Ring(GameInstance* game, Unit* caster, int32_t missile, int32_t skill, int32_t level, int32_t count, int32_t x,
          int32_t y) {
    // A skill row without a valid missile, or a zero or negative count, makes no ring.
    if (!IsMissileId(missile) || count <= 0) return;
    SpawnMissileRingServer(game, caster, missile, skill, level, D2COMMON_GetMissileLevelValue(missile, level), count, x,
                           y, nullptr, false, false);
}

// ---- 153 --------------------------------------------------------------------------------

void ChargeArrival(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    // The context starts zeroed, so the record's hit and result flags are ORed onto zero.
    AreaSkillHitParams context{};
    context.skill = record->sourceDamageWeight;
    context.damagePercent = CasterCalc(caster, record->calcs[0], skill, level);
    context.attackBonus = 0;
    // Only the charge skill itself rolls to hit. Any other skill run through entry 153 gets 0
    // here.
    context.rollHit = skill == kChargeSkill ? 1 : 0;
    context.flags |= record->hitFlags;
    context.hitFlags |= static_cast<uint16_t>(record->resultFlags);
    context.field18 = record->hitClass;
    context.divisor = kChargeDivisor;
    context.skillId = skill;
    context.skillLevel = level;
    context.source = nullptr;   // the caster
    // Sweeps the radius of calc 3 around the caster's own position (offsets 0, 0). Each unit that
    // passes the strike filter gets the area hit callback with this context.
    SweepRadius(game, caster, 0, 0, CasterCalc(caster, record->calcs[2], skill, level), kStrikeSweepFilter,
                reinterpret_cast<const void*>(&MrvnEdge_AreaSkillHitCallback), &context);
    MarkActed(caster);
    ReplaceEvents(game, caster, kTimedEventAnimationEnd, kArrivalEventDelay, 0);
}

// Runs across calls by the skill's flag word. A requested move takes off. While it is under way,
// each call asks the host whether the charge has arrived, and arrival runs the sweep. Any other
// state is marked done.
int32_t Charge(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(caster);
    if (active == nullptr) return 0;
    const uint32_t flags = D2COMMON_GetSkillFlags(active);
    // The take-off writes 0x1101, which holds the under-way bit and drops the requested bit, so
    // every later call lands here.
    if ((flags & kMoveUnderWay) != 0) {
        // Returns 1 whether or not the host reports arrival, so the charge keeps running until it
        // does.
        if (MrvnOut_D2GAME_Off28740(caster, game, active) != 0) ChargeArrival(game, caster, skill, level, record);
        return 1;
    }
    // Gives 0 when there is no path, no stored point, no monster class record, or no speed rule
    // for the caster's type.
    if ((flags & kMoveRequested) != 0)
        return StartMovement(caster, active, skill, level, record, kChargeMonsterSpeed) ? 1 : 0;
    D2COMMON_SetSkillFlags(active, kMoveDone);
    return 1;
}

// ---- 180 --------------------------------------------------------------------------------

int32_t AttackSpeed(Unit* caster, int32_t speedUp) {
    // Worked example: an attack rate of 200 with speed-up 80 gives 280, which is capped to 256.
    // There is no floor besides the int32 saturation.
    return SaturatedSum(
        std::min<int64_t>(kFullAnimationRate, static_cast<int64_t>(GetUnitAttackRate(caster)) + speedUp));
}

void StrikeAgainAt(GameInstance* game, Unit* caster, int32_t hold, int32_t speedUp) {
    const int32_t speed = AttackSpeed(caster, speedUp);
    // Sets both rate fields, then restarts the animation at hold + 1, saturated so a hold of
    // INT32_MAX does not wrap.
    caster->sequenceRate = speed;
    caster->animationRate = static_cast<int16_t>(speed);
    SetUnitAnimationStart(game, caster, SaturatedSum(static_cast<int64_t>(hold) + 1));
}

// Null-safe, so a failed lookup of the stored target simply counts as out of reach.
bool InReach(Unit* caster, Unit* target) { return target != nullptr && IsTargetInMeleeRange(caster, target) != 0; }

// The short speed state of the strike: stat 478 from the active skill's
// counter, which is then reset.
void GrantStrikeSpeed(GameInstance* game, Unit* caster, UnitSkill* active) {
    // An active grant is left alone and not stacked. Its counter then keeps growing until the
    // grant ends.
    if (D2COMMON_GetStatListByState(caster, kStateSkillHitGrant) != nullptr) return;
    StatList* list = D2COMMON_AllocStatList(game->memoryPool, kStatListFlag4, FrameAfter(game, kGrantListFrames),
                                            caster->type, caster->unitId);
    if (list == nullptr) return;
    D2COMMON_SetStatListState(list, kStateSkillHitGrant);
    // Integer division: a counter of 10 gives 2 x 20 = 40 for stat 478.
    const int64_t counter = D2COMMON_Ord10179(active) / 4;
    D2COMMON_SetStatListStat(list, kStatBonusPerMissingLife, SaturatedSum(counter * kGrantSpeedFactor), 0);
    D2COMMON_Ord10748(active, 0);
    D2COMMON_AttachStatList(caster, list, 1);
    D2COMMON_SetStatListCallback(list, HostStateEndCallback());
    D2COMMON_SetUnitState(caster, kStateSkillHitGrant, 1);
    D2COMMON_RefreshUnit(caster);
}

// The first blow clears the flags and the stored target type and id. Without a target it only
// queues the animation end and answers 0.
int32_t FirstStrike(GameInstance* game, Unit* caster, UnitSkill* active, Unit* target, int32_t skill, int32_t level,
                    const SkillRecord* record) {
    D2COMMON_SetSkillFlags(active, 0);
    D2COMMON_SetSkillTargetX(active, 0);
    D2COMMON_SetSkillTargetY(active, 0);
    MarkActed(caster);
    if (target == nullptr) {
        // Old animation-end events are removed only when the host's Off98E30 returns non-zero. The
        // new event is scheduled either way.
        if (MrvnOut_D2GAME_Off98E30(caster, game) != 0) RemoveTimedEventsOfKind(game, caster, kTimedEventAnimationEnd);
        ScheduleUnitEvent(game, caster, kTimedEventAnimationEnd, static_cast<int32_t>(FrameAfter(game, 1)), nullptr, 0,
                          0);
        return 0;
    }
    // An unreachable target or a dead caster answers 1 with no hit, after the flags and stored
    // point were already cleared.
    if (!InReach(caster, target) || IsDead(caster)) return 1;
    DamageRecord blow{};
    blow.hitFlags = caster->type != kUnitPlayer
                        ? kMonsterStrikeResult
                        : RollAttackHit(target, caster, game, StrikeHitBonus(caster, skill, level, false), 0) |
                              kPlayerStrikeResultBit;
    blow.damagePercent = CasterCalc(caster, record->calcs[0], skill, level);
    // The element length (calc 4) is filled only when the record names an element type.
    if (record->elementType != 0) {
        blow.elementLength = CasterCalc(caster, record->calcs[3], skill, level);
        blow.elementType = record->elementType;
    }
    AddSkillDamage(skill, caster, &blow, level);
    blow.hitClass = kStrikeHitClass;
    PrepareSkillDamage(caster, record->sourceDamageWeight, &blow, game, target);
    // The speed grant is attached and the caster refreshed before ApplyHit runs on the prepared
    // blow.
    GrantStrikeSpeed(game, caster, active);
    ApplyHit(game, caster, target);
    // Puts overlay 147 on the struck target.
    D2COMMON_Ord10689(target, kStrikeOverlay, 0);
    ScheduleUnitEvent(game, caster, kTimedEventAnimationEnd, static_cast<int32_t>(FrameAfter(game, 1)), nullptr, 0, 0);
    return 1;
}

int32_t RepeatingStrike(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(caster);
    if (active == nullptr) return 0;
    const int32_t hold = static_cast<int32_t>(MrvnOut_D2GAME_Off983B0(caster));
    // The stored point holds the target's unit type in X and its id in Y. A type
    // IsStoredTargetType rejects means no lookup, so the target stays null.
    const int32_t type = D2COMMON_GetSkillTargetX(active);
    const int32_t id = D2COMMON_GetSkillTargetY(active);
    Unit* target = nullptr;
    if (IsStoredTargetType(type))
        target = MrvnOut_D2GAME_FindUnit(game, static_cast<uint32_t>(id), static_cast<uint32_t>(type));
    // Parameter 6 is added to the attack rate on every repeat.
    const int32_t speedUp = record->parameters[5];
    const uint32_t flags = D2COMMON_GetSkillFlags(active);
    if ((flags & kStrikeRepeating) == 0) return FirstStrike(game, caster, active, target, skill, level, record);

    // The target is still in reach: the flags are cleared so the next call strikes again, and the
    // animation restarts at hold + 1.
    if (InReach(caster, target)) {
        D2COMMON_SetSkillFlags(active, 0);
        StrikeAgainAt(game, caster, hold, speedUp);
        MrvnOut_D2GAME_Off7A0F0(caster, static_cast<uint32_t>(skill));
        return 1;
    }
    if ((flags & kStrikeAgain) != 0) {
        D2COMMON_SetSkillFlags(active, 0);
        MrvnOut_D2GAME_Off7A0F0(caster, static_cast<uint32_t>(skill));
        // Without a stored target, the host's Off98E30 supplies a candidate, which may also be
        // null.
        Unit* next = target != nullptr ? target : MrvnOut_D2GAME_Off98E30(caster, game);
        if (InReach(caster, next) && !IsDead(caster)) {
            // The new target's type and id are stored so that the next call's lookup finds it.
            D2COMMON_SetSkillTargetX(active, next->type);
            D2COMMON_SetSkillTargetY(active, next->unitId);
            StrikeAgainAt(game, caster, hold, speedUp);
            return 1;
        }
        ReplaceEvents(game, caster, kTimedEventAnimationEnd, 1, 0);
        return 1;
    }
    // Worked example: frame 1000 and an animation clock of 240000 give 1000 - 937 = 63. With a
    // hold of 60, the animation restarts and bit 1 is set. The signed difference also handles a
    // wrapped frame counter.
    const uint32_t played = GetUnitAnimationClock(caster) / 256;
    if (static_cast<int32_t>(game->frame - played) >= hold) {
        SetUnitAnimationStart(game, caster, 0);
        D2COMMON_SetSkillFlags(active, kStrikeRepeating);
    }
    // Otherwise an action-frame event with value 1 comes next frame, and the acted mark is cleared
    // so the next call is taken.
    ReplaceEvents(game, caster, kTimedEventActionFrame, 1, 1);
    ClearActed(caster);
    return 1;
}

// ---- 185 --------------------------------------------------------------------------------

void Land(GameInstance* game, Unit* caster, int32_t startX, int32_t startY, int32_t landX, int32_t landY) {
    Path* path = caster->path;
    Room* room = D2COMMON_GetUnitRoom(caster);
    if (caster->type == kUnitPlayer) {
        D2COMMON_Ord11073(room, startX, startY, D2COMMON_Ord10123(caster), kPlayerLandingValue);
        D2COMMON_Ord11056(path, kPlayerLandingValue);
        D2COMMON_SetPathCollisionMask(path, kPlayerLandingMask);
        D2COMMON_SetPathType(path, kPlayerLandingPathType);
        ReplaceEvents(game, caster, kTimedEventActionFrame, 1, 0);
        return;
    }
    D2COMMON_Ord11073(room, startX, startY, D2COMMON_Ord10123(caster), kOtherLandingValue);
    D2COMMON_Ord11056(path, kOtherLandingValue);
    D2COMMON_SetPathCollisionMask(path, kOtherLandingMask);
    D2COMMON_SetPathType(path, kOtherLandingPathType);
    // The low byte is cleared, then 256 is taken off: 1600 (0x640) becomes 1536, then 1280.
    caster->animationLength = SaturatedSum(static_cast<int64_t>(caster->animationLength & ~0xFF) - 256);
    Position point{};
    point.x = landX;
    point.y = landY;
    Room* destination = D2COMMON_FindFreePosition(room, &point, D2COMMON_Ord10589(caster), kOtherLandingMask, 0);
    MrvnOut_D2GAME_TeleportUnit(static_cast<uint32_t>(point.x), static_cast<uint32_t>(point.y), destination, game,
                                caster, 0, 1);
}

// Returns 0 both while airborne and on landing. Only a take-off or the done marking answers 1.
int32_t Leap(GameInstance* game, Unit* caster, int32_t skill, int32_t level, const SkillRecord* record) {
    UnitSkill* active = D2COMMON_GetUnitActiveSkill(caster);
    if (active == nullptr) return 0;
    // Called for its effect alone; its result is discarded here.
    MrvnOut_D2GAME_Off983B0(caster);
    int32_t startX = 0, startY = 0;
    GetUnitPosition(caster, &startX, &startY);
    const int32_t landX = D2COMMON_GetSkillTargetX(active);
    const int32_t landY = D2COMMON_GetSkillTargetY(active);
    const uint32_t flags = D2COMMON_GetSkillFlags(active);
    if ((flags & kMoveUnderWay) != 0) {
        // Worked example: a caster at (100, 100) with landing point (102, 99) is within two on
        // both axes, so it lands.
        const bool there = WithinLandingReach(startX, startY, landX, landY);
        if (there) {
            Land(game, caster, startX, startY, landX, landY);
            D2COMMON_SetSkillFlags(active, 0);
            MarkActed(caster);
            D2GAME_OffE2240(caster, 0);
            MrvnOut_D2GAME_Off7A0F0(caster, static_cast<uint32_t>(skill));
            // The landing ring uses serverMissiles[1] with a calc 2 count, around the position the
            // caster held at the start of this call.
            Ring(game, caster, record->serverMissiles[1], skill, level,
                 CasterCalc(caster, record->calcs[1], skill, level), startX, startY);
            return 0;
        }
        if (caster->type == kUnitMonster) {
            D2COMMON_Ord10542(caster, 0);
            caster->animationLength = kInAirMonsterLength;
        } else {
            SetUnitAnimationStart(game, caster, kInAirAnimationStart);
        }
        const int32_t trail = record->serverMissiles[2];
        // Each airborne call sends one trail missile from serverMissiles[2], when that is a
        // missile.
        if (IsMissileId(trail)) D2GAME_OffA28F0(game, trail, caster, skill, level, 0, 0, 0, 0, 0);
        return 0;
    }
    if ((flags & kMoveRequested) != 0) {
        // The take-off ring uses serverMissiles[0] with a calc 1 count, made only when the path
        // actually started.
        if (!StartMovement(caster, active, skill, level, record, kLeapMonsterSpeed)) return 0;
        Ring(game, caster, record->serverMissiles[0], skill, level, CasterCalc(caster, record->calcs[0], skill, level),
             startX, startY);
        return 1;
    }
    // Neither requested nor under way: the skill is marked done (0x1000) and answers 1.
    D2COMMON_SetSkillFlags(active, kMoveDone);
    return 1;
}

}   // namespace

// SkillEntry hands the skill's record to the lambda, and the lambda's result becomes the entry's
// answer. The skill's flag word carries the charge from one call to the next.
int32_t MRVN_FASTCALL DoChargeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return Charge(game, caster, skill, level, record); });
}

// The repeating strike keeps its stored target and its repeat bits in the active unit skill
// between calls.
int32_t MRVN_FASTCALL DoRepeatingStrikeSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return RepeatingStrike(game, caster, skill, level, record); });
}

// The leap keeps its stored landing point and its movement flags in the active unit skill between
// calls.
int32_t MRVN_FASTCALL DoLeapSkill(GameInstance* game, Unit* caster, int32_t skill, int32_t level) {
    return SkillEntry(game, caster, skill,
                      [&](const SkillRecord* record) { return Leap(game, caster, skill, level, record); });
}

}   // namespace mrvn
