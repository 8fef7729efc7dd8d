// The pet rule: a player's pets and summons stay near their owner, come back
// when they stray, and wander a little when idle. Two host sites reach it.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/PetCommandHooks.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

// Movement modes handed to D2GAME_MonsterMoveTo: FollowOwner uses 15 when the context's pet rules
// carry the run flag, else 2, and WanderNearOwner always uses 2.
constexpr int32_t kPetMoveWalk = 2;
constexpr int32_t kPetMoveRun = 15;
constexpr int32_t kReturnToOwner = 3;   // D2GAME_MoveUnitToUnit's kind for a pet far away
constexpr int32_t kStayAtOwner = 5;
constexpr int32_t kPlayerSequenceWalk = 7;
constexpr int32_t kPlayerSequenceRun = 13;
// Values of the class record's petRuleWord that MonsterTargetRule tests before the rule: 106
// answers 0 at once, and 102 hands the call to the host routine.
constexpr int16_t kPetRuleEnds = 106;
constexpr int16_t kPetRuleToHost = 102;
constexpr int32_t kMonsterModeIdle = 0;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    // Either coordinate being 0 makes a point unknown, so (0, 5) is unknown as well as (0, 0).
    bool known() const { return x != 0 && y != 0; }
};

// A null unit or a unit without a path stays at (0, 0), which counts as unknown, and the host is
// not asked.
Point PositionOf(Unit* unit) {
    Point p;
    if (unit != nullptr && unit->path != nullptr) GetUnitPosition(unit, &p.x, &p.y);
    return p;
}

int32_t Distance(Point a, Point b) { return SquaredDistance(a.x, a.y, b.x, b.y); }

// The owner is moving: the host says so, or a player plays a walk or run sequence.
bool IsOwnerMoving(Unit* owner) {
    if (D2COMMON_Ord10143(owner) != 0) return true;
    return owner->sequence != nullptr &&
           (owner->sequenceMode == kPlayerSequenceWalk || owner->sequenceMode == kPlayerSequenceRun);
}

Point PathTargetPoint(Unit* unit) {
    return unit->path == nullptr ? Point{} : Point{unit->path->targetX, unit->path->targetY};
}

// The pet's path target as its enemy: another unit than the owner, a player or
// monster that is neither dead nor idle, near the pet.
Unit* PathTargetEnemy(Unit* pet, Unit* owner, Point petAt) {
    Unit* target = D2COMMON_GetPathTargetUnit(pet->path);
    // A target without a path is refused, so the distance below never uses the (0, 0) that
    // PositionOf gives for it.
    if (target == nullptr || target == owner || target->path == nullptr) return nullptr;
    if (target->mode == kMonsterModeDead || target->mode == kMonsterModeIdle) return nullptr;
    if (target->type != kUnitPlayer && target->type != kUnitMonster) return nullptr;
    // The reach 780.3 is the same number as the widened leash, 289 times 2.7.
    return Distance(petAt, PositionOf(target)) <= kPetEnemyReach ? target : nullptr;
}

bool PetRuns(const MonsterAiContext* context) {
    return context != nullptr && context->petRules != nullptr && (context->petRules->flagsF1 & kPetRunsFlag) != 0;
}

int32_t MoveToOwner(GameInstance* game, Unit* pet, Unit* owner, int32_t kind, int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(MrvnOut_D2GAME_MoveUnitToUnit(pet, game, owner, static_cast<uint32_t>(kind),
                                                              static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                                              static_cast<uint32_t>(c)));
}

void ClearKind2Events(GameInstance* game, Unit* pet) { HasUnitEventOfKind2(game, pet, true); }

// The result lies in [-shift, span - 1 - shift]: span 10 with shift 5 gives -5 to 4, and span 6
// with shift 3 gives -3 to 2.
int32_t DrawOffset(Unit* unit, uint32_t span, int32_t shift) {
    return static_cast<int32_t>(NextUnitRandom(unit) % span) - shift;
}

const MonsterClassRecord* ClassRecordOf(Unit* pet) {
    const MonsterData* data = MonsterDataOf(pet);
    return data == nullptr ? nullptr : data->classRecord;
}

}   // namespace

int32_t WanderNearOwner(GameInstance* game, Unit* pet, Unit* owner) {
    if (game == nullptr || pet == nullptr || owner == nullptr || pet->path == nullptr || owner->path == nullptr)
        return 0;
    const Point petAt = PositionOf(pet);
    const Point ownerAt = PositionOf(owner);
    // Each try draws a new offset and keeps the first candidate whose squared distance e to the
    // owner meets 6 <= e < 289; after ten misses nothing is ordered and the answer is 0.
    for (int32_t attempt = 0; attempt < kPetWanderTries; ++attempt) {
        int32_t dx = 0, dy = 0;
        do {
            dx = DrawOffset(pet, 10, 5);
            dy = DrawOffset(pet, 10, 5);
        } while (dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2);
        const Point candidate{petAt.x + dx, petAt.y + dy};
        const int32_t e = Distance(candidate, ownerAt);
        if (e >= kPetCloseToOwner && e < kPetLeash) {
            // No unit is passed here, unlike FollowOwner's moves, and the last two values are 1
            // and 0 rather than 1 and 4.
            D2GAME_MonsterMoveTo(game, pet, nullptr, kPetMoveWalk, candidate.x, candidate.y, 1, 0);
            return 1;
        }
    }
    return 0;
}

int32_t FollowOwner(GameInstance* game, Unit* pet, Unit* owner, bool run, bool moving) {
    if (game == nullptr || pet == nullptr || owner == nullptr) return 0;
    const Point petAt = PositionOf(pet);
    const Point ownerAt = PositionOf(owner);
    // An unknown position on either side answers 0 without clearing any events.
    if (!petAt.known() || !ownerAt.known()) return 0;

    Point goal;   // (0, 0): the owner itself
    // With a moving owner, the goal is the owner's path target plus an offset, so the pet heads
    // for where the owner is going rather than where it stands.
    if (moving) {
        const Point target = PathTargetPoint(owner);
        int32_t dx = 0, dy = 0;
        do {
            dx = DrawOffset(pet, 6, 3);
            dy = DrawOffset(pet, 6, 3);
        } while (dx > -2 && dx < 2 && dy > -2 && dy < 2);
        goal = {target.x + dx, target.y + dy};
    } else if (Distance(petAt, ownerAt) <= kPetAtOwner) {
        ClearKind2Events(game, pet);
        return 0;
    }

    if (const MonsterData* data = MonsterDataOf(pet); data != nullptr && data->movement != nullptr) {
        // Pace follows the owner's run-speed stat: a stat of 10 gives 10 / 2 + 20 = 25 when
        // running and 5 + 40 = 45 when walking.
        data->movement->field1C = D2COMMON_GetUnitStat(owner, kStatRunSpeed, 0) / 2 + (run ? 20 : 40);
        data->movement->field18 = 15;
        data->movement->field20 = 40;
    }
    const int32_t mode = run ? kPetMoveRun : kPetMoveWalk;
    // A refused move is not final: a pet already within 3 of its owner still answers 1, and
    // otherwise the halfway point is tried.
    if (D2GAME_MonsterMoveTo(game, pet, owner, mode, goal.x, goal.y, 1, 4) != 0) return 1;
    if (Distance(petAt, ownerAt) <= kPetAtOwner) return 1;
    // Halves truncate toward zero: a pet at (100, 100) and an owner at (107, 91) give (103, 96).
    const Point midpoint{petAt.x + (ownerAt.x - petAt.x) / 2, petAt.y + (ownerAt.y - petAt.y) / 2};
    if (D2GAME_MonsterMoveTo(game, pet, owner, mode, midpoint.x, midpoint.y, 1, 4) != 0) return 1;
    // When both moves are refused, the kind-2 events are cleared and 0 tells the caller that
    // nothing was ordered.
    ClearKind2Events(game, pet);
    return 0;
}

int32_t ApplyPetRule(const PetRuleInput& in) {
    GameInstance* game = in.game;
    Unit* pet = in.pet;
    Unit* owner = in.owner;
    if (game == nullptr || pet == nullptr || owner == nullptr || pet->path == nullptr || owner->path == nullptr)
        return 0;
    const Point petAt = PositionOf(pet);
    const Point ownerAt = PositionOf(owner);

    // An enemy the caller names wins; otherwise the pet's own path target may serve, if it is
    // within reach and neither dead nor idle.
    Unit* enemy = in.enemy != nullptr ? in.enemy : PathTargetEnemy(pet, owner, petAt);

    const int32_t d = Distance(petAt, ownerAt);
    const bool moving = IsOwnerMoving(owner);
    const Point ownerGoal = PathTargetPoint(owner);
    // g counts only while the owner moves toward a known target, so m is the larger of the pet's
    // distance to the owner and its distance to where the owner is going.
    const int32_t g = moving && ownerGoal.known() ? Distance(petAt, ownerGoal) : 0;
    const int32_t m = std::max(d, g);
    // An enemy widens the leash from 289 to 780.3.
    const double leash = kPetLeash * (enemy != nullptr ? kPetLeashFactorWithEnemy : 1.0);

    // Without an enemy, d = 400 exceeds 289 and is below 2304, so the pet follows; d = 3000 goes
    // to the host's move with kind 3; d = 200 falls through.
    if (m > leash) {
        if (d < kPetFollowReach) return FollowOwner(game, pet, owner, PetRuns(in.context), moving);
        return MoveToOwner(game, pet, owner, kReturnToOwner, 0, 0, 0);
    }
    // Within the leash, a pet with an enemy gets no order from this rule.
    if (enemy != nullptr) return 0;
    // Below 6, for example d = 4, the host's move runs with kind 5 and values 0, 2, 5; from 6 up
    // to the leash the pet may wander.
    if (m < kPetCloseToOwner) return MoveToOwner(game, pet, owner, kStayAtOwner, 0, 2, 5);
    if (in.clearEventsBeforeWander) ClearKind2Events(game, pet);
    // One draw in twelve wanders; the other eleven answer 0, as does a wander whose ten tries all
    // miss.
    if (NextUnitRandom(pet) % kPetWanderOneIn == 0) return WanderNearOwner(game, pet, owner);
    return 0;
}

namespace {

int32_t HostTargetRule(MonsterAiContext* context, Unit* pet, GameInstance* game) {
    return static_cast<int32_t>(MrvnOut_D2GAME_Off9CB30(HostWord(context), HostWord(pet), HostWord(game)));
}

}   // namespace

// The checks run in order. A missing context or game, a missing pet, a class that Off1560 rejects
// with 2, a dead owner, word 106 or an immobile class all answer 0. A control not owned by a
// player, an owner not found, a non-player owner or word 102 go to the host routine with the same
// values.
int32_t MonsterTargetRule(MonsterAiContext* context, Unit* pet, GameInstance* game) {
    if (context == nullptr || game == nullptr) return 0;
    const MonsterAiControl* control = context->control;
    if (control == nullptr || control->ownerType != kUnitPlayer) return HostTargetRule(context, pet, game);
    Unit* owner = FindGameUnit(game, control->ownerId, kUnitPlayer);
    if (owner == nullptr) return HostTargetRule(context, pet, game);
    // This check comes after the owner lookup, so a null pet whose owner is missing still reaches
    // the host routine.
    if (pet == nullptr) return 0;
    if (MrvnOut_D2GAME_Off1560(static_cast<uint32_t>(pet->classId), 2) == 0) return 0;
    if (MrvnOut_D2GAME_IsUnitDead(owner) != 0) return 0;
    if (owner->type != kUnitPlayer) return HostTargetRule(context, pet, game);
    if (const MonsterClassRecord* rules = context->classRecord; rules != nullptr) {
        if (rules->petRuleWord == kPetRuleEnds) return 0;
        if (rules->petRuleWord == kPetRuleToHost) return HostTargetRule(context, pet, game);
    }
    const MonsterClassRecord* record = ClassRecordOf(pet);
    if (record == nullptr || record->mobility == 0) return 0;
    // The context's target is the named enemy, and this site does not clear events before a
    // wander.
    return ApplyPetRule({game, pet, owner, context->target, context, false});
}

// Not confirmed against the host: the values are read as the hireling rule's
// host routine in the same module takes its own (the unit in a register, then
// game, class, owner, target, a sixth value and the context on the stack).
// s2, s5 and the frame value are not read.
PetRuleInput PetAttackValuesOf(const PetAttackSiteValues& site) {
    // s2, s5 and frame are dropped, and the clear-before-wander choice is fixed here rather than
    // read from the site.
    return {.game = FromHostWord<GameInstance>(site.s1),
            .pet = FromHostWord<Unit>(site.esi),
            .owner = FromHostWord<Unit>(site.s3),
            .enemy = FromHostWord<Unit>(site.s4),
            .context = FromHostWord<MonsterAiContext>(site.s6),
            .clearEventsBeforeWander = true};
}

// Unlike MonsterTargetRule, this rule looks up no owner and checks no petRuleWord; every missing
// piece answers 0.
int32_t MonsterAttackRule(const PetRuleInput& in) {
    if (in.game == nullptr || in.pet == nullptr || in.owner == nullptr) return 0;
    if (in.pet->path == nullptr || in.owner->path == nullptr) return 0;
    const MonsterClassRecord* record = ClassRecordOf(in.pet);
    if (record == nullptr || record->mobility == 0) return 0;
    PetRuleInput rule = in;
    // The flag is forced true whatever the caller passed, so this rule clears kind-2 events
    // whenever the pet idles within the leash with no enemy.
    rule.clearEventsBeforeWander = true;
    return ApplyPetRule(rule);
}

}   // namespace mrvn

extern "C" uint32_t MRVN_STDCALL MonsterTargetRuleHook(mrvn::MonsterAiContext* context, mrvn::Unit* pet,
                                                       mrvn::GameInstance* game) {
    return static_cast<uint32_t>(mrvn::MonsterTargetRule(context, pet, game));
}

extern "C" uint32_t MRVN_STDCALL MonsterAttackRuleHook(uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, uint32_t s5,
                                                       uint32_t s6, uint32_t esi, uint32_t frame) {
    return static_cast<uint32_t>(
        mrvn::MonsterAttackRule(mrvn::PetAttackValuesOf({s1, s2, s3, s4, s5, s6, esi, frame})));
}
