// The charge, the leap and the repeating strike across calls: the unit
// skill's flag word, the path routines, the timed events and the rings, and
// no heap allocation over the fourteen strike entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "tests/morvane/skills/StrikeSkillsFixture.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn::strike_test {
namespace {

using Strings = std::vector<std::string>;

// Builds on StrikeSkills. It gives monster class 700 a speed of 7, fills the three server-missile
// slots with 12, 13 and 14, and stores the point (1100, 1120). It also makes the attack-rate base
// answer from attackRate_, so each case can change that rate.
class MovementSkills : public StrikeSkills {
protected:
    void SetUp() override {
        StrikeSkills::SetUp();
        // The charge's monster case turns class 700's speed of 7 into a path velocity of 7 x 256 =
        // 1792.
        GetMonStatsRecord(700)->speed = 7;
        record_->serverMissiles[0] = 12;
        record_->serverMissiles[1] = 13;
        record_->serverMissiles[2] = 14;
        SetStored(1100, 1120);
        // The lambda captures this, so a case that sets attackRate_ before Run changes what the
        // strike reads. The default of 200 is the rate the first strike test runs with.
        MRVN_STAND_IN_BRIDGED(world(), D2COMMON_GetUnitAttackRateBase, [this](Unit*, int32_t) { return attackRate_; });
    }
    // The caster's journal from the first path routine on.
    Strings PathOrders(Unit* unit) {
        // Keeps only the journal lines that begin with "Path", in the order the caster got them.
        // rfind at position 0 matches only at the start, so it works as a prefix test and other
        // orders in between are dropped.
        Strings lines;
        for (const std::string& line : world().Orders(unit))
            if (line.rfind("Path", 0) == 0) lines.push_back(line);
        return lines;
    }
    size_t MissilesMade() {
        // Counts every CreateMissile in the world's creation record. Callers compare two counts,
        // so the difference is what one run made.
        size_t made = 0;
        for (const testing::Creation& c : world().created()) made += c.routine == "CreateMissile" ? 1 : 0;
        return made;
    }
    // A caster of another type, with the skill active.
    Unit* Become(Unit* unit) {
        // The new unit goes to (1050, 1060), the spot the landing and area checks measure from. It
        // gets the skill at kLevel, and that skill becomes the active one.
        world().Place(unit, room_, 1050, 1060);
        active_ = world().GiveSkill(unit, kSkill, kLevel);
        world().SetActiveSkill(unit, active_);
        // Run, Flags, PathOrders and SetStored all act on caster_ and active_. So both are
        // replaced before the target point is stored again on the new active skill.
        caster_ = unit;
        SetStored(1100, 1120);
        return unit;
    }
    int32_t attackRate_ = 200;
};

// ---- 153 --------------------------------------------------------------------------------

TEST_F(MovementSkills, TheChargeTakesOffAtTheSpeedOfItsCastersType) {
    // calc 2 is set again in each case after Become, so each case's own value is the one the speed
    // rule reads.
    world().SetSkillCalc(kSkill, kCalc2, 10);
    struct Case {
        const char* what;
        int32_t type;
        int32_t calc2;
        int32_t result;
        Strings path;
    };
    // Velocity traced: a monster of class 700 gives 7 x 256 = 1792. A player gives 2816 + 80 x 10
    // = 3616. With calc 2 of -3 the player stays at the base of 2816. A missile gets no velocity
    // and no start order, and the run returns 0.
    const Case cases[] = {
        {"a monster: its class speed x 256",
         kUnitMonster,
         10,
         1,
         {"PathMask 0x0", "Path11056 0", "PathType 9", "PathVelocity 1792", "PathStart 0"}},
        {"a player: 2816 + 80 x calc 2",
         kUnitPlayer,
         10,
         1,
         {"PathMask 0x0", "Path11056 0", "PathType 9", "PathVelocity 3616", "PathStart 0"}},
        {"a player below the base: 2816",
         kUnitPlayer,
         -3,
         1,
         {"PathMask 0x0", "Path11056 0", "PathType 9", "PathVelocity 2816", "PathStart 0"}},
        {"a missile has no speed rule", kUnitMissile, 10, 0, {"PathMask 0x0", "Path11056 0", "PathType 9"}},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        // Each case makes a new caster of the chosen type, so the speed rule reads that type and
        // not a unit left over from the previous case.
        Become(c.type == kUnitMonster  ? world().AddMonster(700)
               : c.type == kUnitPlayer ? world().AddPlayer("Ann")
                                       : world().AddMissile(3));
        world().SetSkillCalc(kSkill, kCalc2, c.calc2);
        // Every case starts from the flag word 0x80 and must leave 0x1101, whatever the caster's
        // type or result.
        SetFlags(0x80);
        EXPECT_EQ(Run(&MrvnEdge_DoChargeSkill), c.result) << c.what;
        EXPECT_EQ(Flags(), 0x1101u) << c.what;
        EXPECT_EQ(PathOrders(caster_), c.path) << c.what;
        // The path target must equal the stored point in every case, even the missile that returns
        // 0.
        EXPECT_EQ(std::make_pair(int32_t{caster_->path->targetX}, int32_t{caster_->path->targetY}),
                  std::make_pair(1100, 1120))
            << c.what;
    }
    // A zero coordinate: refused after the flags and the collision mask.
    for (const auto& [x, y] : {std::pair{0, 1120}, std::pair{1100, 0}}) {
        // A zero in either coordinate still sets the flags and the first two path orders. It stops
        // before the path type, so only those two orders appear and the run returns 0.
        Become(world().AddMonster(700));
        SetStored(x, y);
        SetFlags(0x80);
        EXPECT_EQ(Run(&MrvnEdge_DoChargeSkill), 0);
        EXPECT_EQ(Flags(), 0x1101u);
        EXPECT_EQ(PathOrders(caster_), (Strings{"PathMask 0x0", "Path11056 0"}));
    }
}

// Skill 143 gets a byte-for-byte copy of the test skill's record, so the two runs differ only in
// the skill id. The expected context shows that 143 rolls to hit and kSkill does not.
TEST_F(MovementSkills, TheChargeHitsAroundTheCasterOnArrivalAndEndsOtherwise) {
    record_->sourceDamageWeight = 96;
    record_->hitFlags = 0x30;
    record_->resultFlags = static_cast<int16_t>(0x8002);
    record_->hitClass = 0x51;
    SkillRecord* rolled = GetSkillRecord(143);
    // The copy is taken after the weight and flags are set, so both records carry 96, 0x30, 0x8002
    // and 0x51.
    std::memcpy(static_cast<void*>(rolled), static_cast<const void*>(record_), sizeof(SkillRecord));
    for (int32_t skill : {kSkill, 143}) {
        world().SetSkillCalc(skill, kCalc1, 70);
        world().SetSkillCalc(skill, kCalc3, 9);
    }
    world().GiveSkill(caster_, 143, kLevel);
    // Each area context is kept as raw bytes of AreaSkillHitParams size, so it can be copied back
    // into the struct below.
    world().CaptureAreaContexts(sizeof(AreaSkillHitParams));
    // The filter refuses every unit, so the walk itself is recorded but no unit is hit.
    world().SetAreaFilter([](uint32_t, Unit*, Unit*) { return false; });
    for (int32_t skill : {kSkill, 143}) {
        world().ClearCalls();
        caster_->flags = 0;
        // Two kind-1 events are pending before the run. Afterwards exactly one remains, at kFrame
        // + 4, so the arrival replaces them with a single new event.
        world().AddTimedEvent(caster_, 1);
        world().AddTimedEvent(caster_, 1);
        SetFlags(0x100);
        // Flag 0x100 with arrived_ set takes the arrival branch: one area walk centred on the
        // caster at (1050, 1060), with calc 3 (9) as the radius and calc 1 (70) as the damage
        // percent.
        arrived_ = true;
        ASSERT_EQ(Run(&MrvnEdge_DoChargeSkill, skill), 1) << skill;
        ASSERT_EQ(world().areaWalks().size(), 1u);
        const testing::AreaWalk& walk = world().areaWalks()[0];
        EXPECT_EQ(walk.radius, 9);
        EXPECT_EQ(walk.filter, 0x8583u);
        EXPECT_EQ(std::make_pair(walk.x, walk.y), std::make_pair(1050, 1060));
        EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaSkillHitCallback));
        AreaSkillHitParams context{};
        std::memcpy(static_cast<void*>(&context), walk.contextBytes.data(), sizeof context);
        EXPECT_EQ(context.skill, 96);   // the source-damage weight
        EXPECT_EQ(context.damagePercent, 70);
        EXPECT_EQ(context.attackBonus, 0);
        EXPECT_EQ(context.rollHit, skill == 143 ? 1 : 0);
        EXPECT_EQ(context.flags, 0x30);
        EXPECT_EQ(context.hitFlags, 0x8002);
        EXPECT_EQ(context.field18, 0x51);
        EXPECT_EQ(context.divisor, 3);
        EXPECT_EQ(context.skillId, skill);
        EXPECT_EQ(context.skillLevel, kLevel);
        EXPECT_EQ(context.source, nullptr);
        EXPECT_NE(caster_->flags & 0x40u, 0u);
        EXPECT_EQ(EventFrames(caster_, 1), (std::vector<int32_t>{static_cast<int32_t>(kFrame + 4)}));
    }
    // Still under way: nothing happens yet.
    world().ClearCalls();
    // Flag 0x100 without arrival returns 1 and leaves both the flag word and the area alone.
    arrived_ = false;
    EXPECT_EQ(Run(&MrvnEdge_DoChargeSkill), 1);
    EXPECT_TRUE(world().areaWalks().empty());
    EXPECT_EQ(Flags(), 0x100u);
    // Neither flag: the charge is done.
    SetFlags(0x4);
    EXPECT_EQ(Run(&MrvnEdge_DoChargeSkill), 1);
    EXPECT_EQ(Flags(), 0x1000u);
}

// ---- 185 --------------------------------------------------------------------------------

TEST_F(MovementSkills, TheLeapTakesOffWithItsRingAndLeavesATrailInTheAir) {
    // calc 1 of 8 sets the launch ring, so one take-off makes 8 missiles.
    world().SetSkillCalc(kSkill, kCalc1, 8);
    SetFlags(0x80);
    const size_t before = MissilesMade();
    ASSERT_EQ(Run(&MrvnEdge_DoLeapSkill), 1);
    EXPECT_EQ(PathOrders(caster_),
              (Strings{"PathMask 0x0", "Path11056 0", "PathType 9", "PathVelocity 3584", "PathStart 0"}));
    EXPECT_EQ(MissilesMade() - before, 8u);
    // The take-off also makes exactly one call to D2GAME_Off983B0.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off983B0).calls().size(), 1u);

    // In the air, a monster: mode 0 and a long animation; the trail, result 0.
    world().ClearCalls();
    // A monster in the air returns 0 and ends its journal with Ord10542 0. Its animation length is
    // set to 1536, and D2GAME_OffA28F0 is called with server-missile slot C (14), the caster, the
    // skill, the level and five zeros.
    SetFlags(0x100);
    EXPECT_EQ(Run(&MrvnEdge_DoLeapSkill), 0);
    EXPECT_EQ(world().Orders(caster_).back(), "Ord10542 0");
    EXPECT_EQ(caster_->animationLength, 1536);
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA28F0).last(),
              (Words{ToWord(world().game()), 14, ToWord(caster_), kSkill, kLevel, 0, 0, 0, 0, 0}));

    // Without a launch ring (calc 1 of 0) and not a missile in C: nothing made.
    world().ClearCalls();
    // calc 1 of 0 removes the launch ring and slot C of -1 removes the trail. Then neither the
    // take-off nor the air step creates a missile or calls the trail routine.
    world().SetSkillCalc(kSkill, kCalc1, 0);
    record_->serverMissiles[2] = -1;
    const size_t made = MissilesMade();
    SetFlags(0x80);
    EXPECT_EQ(Run(&MrvnEdge_DoLeapSkill), 1);
    SetFlags(0x100);
    EXPECT_EQ(Run(&MrvnEdge_DoLeapSkill), 0);
    EXPECT_EQ(MissilesMade(), made);
    EXPECT_TRUE(world().Calls(acc::D2GAME_OffA28F0).calls().empty());
}

TEST_F(MovementSkills, TheLeapLandsWithinTwoSubTilesWithTheLandingRing) {
    world().SetSkillCalc(kSkill, kCalc2, 4);
    struct Case {
        const char* what;
        bool player;
        int32_t landX, landY;
        bool lands;
    };
    // The caster stands at (1050, 1060).
    const Case cases[] = {
        {"a player at exactly 2", true, 1052, 1058, true},
        {"a monster at exactly 2", false, 1048, 1062, true},
        {"a monster at 3 stays in the air", false, 1053, 1060, false},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        Become(c.player ? world().AddPlayer("Ann") : world().AddMonster(700));
        // A recognisable length lets the monster case check the landing arithmetic: 0x1234 becomes
        // 0x1200 - 256, with the low byte cleared and 256 subtracted.
        caster_->animationLength = 0x1234;
        // A kind-0 event is pending before the landing. A landing player ends with a single kind-0
        // event at kFrame + 1.
        world().AddTimedEvent(caster_, 0);
        SetStored(c.landX, c.landY);
        SetFlags(0x100);
        const size_t before = MissilesMade();
        EXPECT_EQ(Run(&MrvnEdge_DoLeapSkill), 0) << c.what;
        if (!c.lands) {
            EXPECT_EQ(Flags(), 0x100u) << c.what;
            EXPECT_EQ(MissilesMade(), before) << c.what;
            continue;
        }
        // A landing clears the flag word to 0 and sets caster bit 0x40. It calls Ord11073 at the
        // caster's own spot with 3, plus 128 for a player or 256 for a monster.
        EXPECT_EQ(Flags(), 0u) << c.what;
        EXPECT_NE(caster_->flags & 0x40u, 0u) << c.what;
        EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11073).last(),
                  (Words{ToWord(room_), 1050, 1060, 3, c.player ? 128u : 256u}))
            << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_OffE2240).last(), (Words{ToWord(caster_), 0})) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off7A0F0).last(), (Words{ToWord(caster_), kSkill})) << c.what;
        // calc 2 of 4 is the landing ring, so a landing makes 4 missiles.
        EXPECT_EQ(MissilesMade() - before, 4u) << c.what;
        if (c.player) {
            // A player's path is reset with 128, mask 0x1C09 and type 7. A monster's uses 256,
            // mask 0x3C01 and type 2, and the monster is also teleported to the landing point.
            EXPECT_EQ(PathOrders(caster_), (Strings{"Path11056 128", "PathMask 0x1C09", "PathType 7"}));
            EXPECT_EQ(EventFrames(caster_, 0), (std::vector<int32_t>{static_cast<int32_t>(kFrame + 1)}));
        } else {
            EXPECT_EQ(PathOrders(caster_), (Strings{"Path11056 256", "PathMask 0x3C01", "PathType 2"}));
            EXPECT_EQ(caster_->animationLength, 0x1200 - 256);
            EXPECT_EQ(world().Orders(caster_).back(), "Teleport (1048, 1062) 0 1");
        }
    }
    // Neither flag: done.
    SetFlags(0);
    // After the loop, caster_ is the last case's monster, which is still in the air. With the
    // flags cleared, the run finishes with 1 and a flag word of 0x1000.
    EXPECT_EQ(Run(&MrvnEdge_DoLeapSkill), 1);
    EXPECT_EQ(Flags(), 0x1000u);
}

// ---- 180 --------------------------------------------------------------------------------

class RepeatingStrike : public MovementSkills {
protected:
    // Hits always land here. Parameter 6 is 30, and the stored pair holds a unit type and a unit
    // id (a monster and the target) instead of a point.
    void SetUp() override {
        MovementSkills::SetUp();
        LandHits();
        // The reach routine answers 1 only for the unit in inReach_, and never for null. Each case
        // chooses which unit counts as in reach by setting that field.
        MRVN_STAND_IN(world(), D2COMMON_Ord11138,
                      [this](Unit*, Unit* unit, int32_t) { return unit == inReach_ && unit != nullptr ? 1 : 0; });
        // Index 5, parameter 6, is the 30 that later calls add to the attack rate to get the
        // animation speed.
        record_->parameters[5] = 30;
        inReach_ = target_;
        SetStored(kUnitMonster, target_->unitId);
    }
    Unit* inReach_ = nullptr;
};

TEST_F(RepeatingStrike, TheFirstCallStrikesAStoredTargetInReachOrWaitsForOne) {
    world().SetSkillCalc(kSkill, kCalc1, 35);
    world().SetSkillCalc(kSkill, kCalc4, 30);
    record_->elementType = 2;
    record_->sourceDamageWeight = 64;
    counter_ = 10;
    // In reach: the strike, state 224 with its speed, the overlay, the next event.
    ASSERT_EQ(Run(&MrvnEdge_DoRepeatingStrikeSkill), 1);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(D2COMMON_GetSkillTargetX(active_), 0);
    EXPECT_NE(caster_->flags & 0x40u, 0u);
    // The hit passes through three damage steps in this order. The added record carries calc 1
    // (35) as its percent, calc 4 (30) as its element length and element type 2. The prepare step
    // gets the source-damage weight of 64 as its second argument.
    ASSERT_EQ(world().DamageStepNames(), (Strings{"AddSkillDamage", "PrepareSkillDamage", "ApplySkillHit"}));
    const DamageRecord added = RecordOf(world().damageSteps()[0]);
    EXPECT_EQ(added.hitFlags, 9u);
    EXPECT_EQ(added.damagePercent, 35);
    EXPECT_EQ(added.elementLength, 30);
    EXPECT_EQ(added.elementType, 2);
    EXPECT_EQ(RecordOf(world().damageSteps()[1]).hitClass, 112);
    EXPECT_EQ(world().damageSteps()[1].args.at(1), 64u);
    // State 224 is granted on the caster with stat 478 at 40 and expiry at kFrame + 3, and the
    // next kind-1 event is due at kFrame + 1.
    StatList* granted = world().ListByState(caster_, 224);
    ASSERT_NE(granted, nullptr);
    EXPECT_EQ(world().ListStat(granted, 478), 40);
    EXPECT_EQ(granted->expiryFrame, kFrame + 3);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10748).last(), (Words{ToWord(active_), 0}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10689).last(), (Words{ToWord(target_), 147, 0}));
    EXPECT_EQ(EventFrames(caster_, 1), (std::vector<int32_t>{static_cast<int32_t>(kFrame + 1)}));

    // Out of reach: 1, no strike.
    world().ClearCalls();
    SetStored(kUnitMonster, target_->unitId);
    inReach_ = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_DoRepeatingStrikeSkill), 1);
    EXPECT_TRUE(world().damageSteps().empty());

    // No target (type 6, or any type outside 0..5, is never looked up): 0,
    // and the pending kind-1 events go when the host finds another.
    for (const int32_t type : {6, 9, -1}) {
        for (const bool another : {false, true}) {
            world().ClearCalls();
            // The loop rereads the list head each time, because removing an event changes
            // caster_->timedEvents.
            for (TimedEvent* e = caster_->timedEvents; e != nullptr; e = caster_->timedEvents)
                MrvnOut_D2GAME_RemoveTimedEvent(e, world().game());
            world().AddTimedEvent(caster_, 1)->frame = static_cast<int32_t>(kFrame + 9);
            found_ = another ? target_ : nullptr;
            SetStored(type, target_->unitId);
            EXPECT_EQ(Run(&MrvnEdge_DoRepeatingStrikeSkill), 0) << type;
            EXPECT_TRUE(world().Calls(acc::D2GAME_FindUnit).calls().empty()) << type;
            const std::vector<int32_t> expected =
                another ? std::vector<int32_t>{static_cast<int32_t>(kFrame + 1)}
                        : std::vector<int32_t>{static_cast<int32_t>(kFrame + 1), static_cast<int32_t>(kFrame + 9)};
            std::vector<int32_t> frames = EventFrames(caster_, 1);
            // The frames are sorted so the check does not depend on the order of the event list.
            std::sort(frames.begin(), frames.end());
            EXPECT_EQ(frames, expected) << type << another;
        }
    }
}

TEST_F(RepeatingStrike, LaterCallsStrikeAgainInReachTakeANewTargetOnFlag2OrWaitForTheNextEvent) {
    // A hold of 6 frames is set for every case. The other monster stands at (1049, 1059), close to
    // the caster, and can serve as a new target.
    hold_ = 6;
    Unit* other = world().AddMonster(701);
    world().Place(other, room_, 1049, 1059);
    enum Reach { kTarget, kOther, kNone };
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t storedType;
        Reach reach;
        int32_t rate;    // attack rate base (stat 68 is 0)
        int32_t speed;   // -1: the animation is left alone
        bool storesOther;
    };
    // Speed traced: 250 + 30 = 280 is capped to 256, 200 + 30 = 230, and 100 + 30 = 130 when the
    // host's new target is in reach. If the old target is stored but out of reach under flag 2,
    // the rates stay at 7 and the next kind-1 event is set at kFrame + 1.
    const Case cases[] = {
        {"in reach: the speed capped at 256", 1, kUnitMonster, kTarget, 250, 256, false},
        {"in reach: attack rate + parameter 6", 1, kUnitMonster, kTarget, 200, 230, false},
        {"flag 2, no old target: the host's new one in reach is stored", 3, 6, kOther, 100, 130, true},
        {"flag 2, the old target out of reach: the next kind-1 event", 3, kUnitMonster, kOther, 100, -1, false},
    };
    // The host's lookup answers with other in every case. Only the flag-2 case with no stored
    // target (type 6) stores it, as a monster with its id.
    found_ = other;
    for (const Case& c : cases) {
        world().ClearCalls();
        attackRate_ = c.rate;
        // Rates start at 7 and the clock at 0, so a case that leaves the animation alone shows
        // those values unchanged.
        caster_->sequenceRate = 7;
        caster_->animationRate = 7;
        caster_->animationClock = 0;
        SetStored(c.storedType, target_->unitId);
        SetFlags(c.flags);
        inReach_ = c.reach == kTarget ? target_ : c.reach == kOther ? other : nullptr;
        EXPECT_EQ(Run(&MrvnEdge_DoRepeatingStrikeSkill), 1) << c.what;
        EXPECT_EQ(Flags(), 0u) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off7A0F0).last(), (Words{ToWord(caster_), kSkill})) << c.what;
        if (c.speed >= 0) {
            EXPECT_EQ(caster_->sequenceRate, c.speed) << c.what;
            EXPECT_EQ(caster_->animationRate, c.speed) << c.what;
            // When a speed is set, the clock is expected at (kFrame - 7) x 256 and both rates at
            // that speed.
            EXPECT_EQ(static_cast<uint32_t>(caster_->animationClock), (kFrame - 7) * 256u) << c.what;
        } else {
            EXPECT_EQ(caster_->sequenceRate, 7) << c.what;
            EXPECT_EQ(caster_->animationClock, 0) << c.what;
            EXPECT_EQ(EventFrames(caster_, 1), (std::vector<int32_t>{static_cast<int32_t>(kFrame + 1)})) << c.what;
        }
        EXPECT_EQ(D2COMMON_GetSkillTargetY(active_), c.storesOther ? other->unitId : target_->unitId) << c.what;
        if (c.storesOther) {
            EXPECT_EQ(D2COMMON_GetSkillTargetX(active_), kUnitMonster) << c.what;
        }
    }
}

TEST_F(RepeatingStrike, WithNeitherValueTheAnimationRestartsOnceTheHoldHasPassed) {
    hold_ = 6;
    inReach_ = nullptr;
    // Traced: started at kFrame - 6, the difference of 6 meets the hold of 6, so the clock
    // restarts at kFrame x 256. At kFrame - 5 the difference is 5 and the clock keeps its start.
    // Either way bit 0x40 is cleared, the flag word stays 1, and exactly one kind-0 event with
    // parameter 1 falls due at kFrame + 1.
    for (const uint32_t startedAt : {kFrame - 6, kFrame - 5}) {
        world().ClearCalls();
        caster_->animationClock = static_cast<int32_t>(startedAt * 256);
        caster_->flags = 0x40;
        SetFlags(1);
        EXPECT_EQ(Run(&MrvnEdge_DoRepeatingStrikeSkill), 1) << startedAt;
        EXPECT_EQ(caster_->flags & 0x40u, 0u);
        EXPECT_EQ(Flags(), 1u);
        const bool passed = kFrame - startedAt >= 6;
        EXPECT_EQ(static_cast<uint32_t>(caster_->animationClock), passed ? kFrame * 256u : startedAt * 256u)
            << startedAt;
        const TimedEvent* next = nullptr;
        for (TimedEvent* e = caster_->timedEvents; e != nullptr; e = e->next)
            if (e->kind == 0 && e->parameter1 == 1) next = e;
        ASSERT_NE(next, nullptr) << startedAt;
        EXPECT_EQ(next->frame, static_cast<int32_t>(kFrame + 1));
        EXPECT_EQ(world().CountTimedEvents(caster_, 0), 1);
    }
}

// ---- no allocation per cast --------------------------------------------------------------------

TEST_F(RepeatingStrike, TheFourteenEntriesAllocateNothingPerCastOrFrame) {
    // The caster's current hit is a zeroed 0x18-byte buffer whose damage field points at hit, and
    // hitRecord_ points at the same record, so entries that read the current hit find one.
    DamageRecord hit{};
    hitRecord_ = &hit;
    alignas(4) uint8_t hitBytes[0x18] = {};
    reinterpret_cast<CurrentHit*>(hitBytes)->damage = &hit;
    caster_->currentHit = reinterpret_cast<CurrentHit*>(hitBytes);
    // The random source and Ord10121, Ord11091 and OffDBED0 return fixed values of 0, 3, 9 and 0,
    // so both passes take the same branches.
    MRVN_STAND_IN(world(), D2GAME_SeedRandomNext, [](uint32_t*) { return 0u; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10121, [](Unit*, int32_t, int32_t, int32_t) { return 3; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11091, [](Unit*, int32_t, int32_t, int32_t) { return 9; });
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDBED0, [](int32_t, int32_t, Unit*, int32_t) { return 0; });
    world().SetSkillCalc(kSkill, kCalc1, 2);
    world().SetSkillCalc(kSkill, kCalc2, 3);
    world().SetSkillCalc(kSkill, kCalc3, 4);
    world().SetSkillCalc(kSkill, kLengthCalc, 20);
    world().SetSkillCalc(kSkill, kRangeCalc, 5);
    // The sweeps are walked, their callbacks (measured with their own rules) hand nothing on.
    world().SetAreaFilter([](uint32_t, Unit*, Unit*) { return false; });
    // All fourteen entries share one signature: game, caster, skill and level. Each returns a
    // count that castAll adds up.
    const Entry entries[] = {&MrvnEdge_DoAlternatingStrikeSkill,
                             &MrvnEdge_DoSplashStrikeSkill,
                             &MrvnEdge_DoStackingChargeSkill,
                             &MrvnEdge_DoRecoilStrikeSkill,
                             &MrvnEdge_DoChargeSkill,
                             &MrvnEdge_DoTeleportBlastSkill,
                             &MrvnEdge_DoDoubleStrikeSkill,
                             &MrvnEdge_DoBoostedStrikeSkill,
                             &MrvnEdge_DoChargeUpStrikeSkill,
                             &MrvnEdge_DoElementalBurstStrikeSkill,
                             &MrvnEdge_DoTargetAreaPulseSkill,
                             &MrvnEdge_DoKnockStrikeSkill,
                             &MrvnEdge_DoRepeatingStrikeSkill,
                             &MrvnEdge_DoLeapSkill};
    // One cast of each, then the movement ones over several frames of their flag states.
    const auto castAll = [&] {
        int32_t acted = 0;
        for (Entry entry : entries) {
            SetStored(1100, 1120);
            SetFlags(0);
            world().Place(caster_, room_, 1050, 1060);
            acted += entry(world().game(), caster_, kSkill, kLevel);
        }
        // Charge, leap and repeating strike then run over the flag sequence 0x80, 0x100, 0x100,
        // 0x1, 0x3, and the game frame advances after each call. arrived_ is true only on the
        // 0x100 steps. The repeating strike gets a stored monster target; the others get the point
        // (1051, 1061).
        for (Entry entry :
             {Entry{&MrvnEdge_DoChargeSkill}, Entry{&MrvnEdge_DoLeapSkill}, Entry{&MrvnEdge_DoRepeatingStrikeSkill}})
            for (uint32_t flags : {0x80u, 0x100u, 0x100u, 0x1u, 0x3u}) {
                arrived_ = flags == 0x100u;
                SetFlags(flags);
                SetStored(entry == &MrvnEdge_DoRepeatingStrikeSkill ? kUnitMonster : 1051,
                          entry == &MrvnEdge_DoRepeatingStrikeSkill ? target_->unitId : 1061);
                acted += entry(world().game(), caster_, kSkill, kLevel);
                ++world().game()->frame;
            }
        return acted;
    };
    const int32_t warmUp = castAll();   // thunks bind on their first call
    world().ClearCalls();
    int32_t acted = 0;
    {
        // Only the second pass runs inside the scope, and it must make zero allocations.
        testing::AllocationScope scope;
        acted = castAll();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Equal totals show the counted pass took the same paths as the warm-up. A total of at least
    // 14, with damage steps and area walks present, shows the hit and sweep code did run.
    EXPECT_EQ(acted, warmUp);
    EXPECT_GE(acted, 14);
    EXPECT_FALSE(world().damageSteps().empty());
    EXPECT_FALSE(world().areaWalks().empty());
}

}   // namespace
}   // namespace mrvn::strike_test
