// Row 102's patrolling unit over simulated frames and row 106's setup of a
// summoned pet: what they hand the host, what they write into the control
// record, the stats and the skill list, and that neither ever reaches a host
// function of its row.
#include <algorithm>
#include <cstring>

#include "morvane/binding/HostEdges.h"
#include "morvane/rules/CombatAreaCallbacks.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimMonsterOwner.h"

namespace mrvn {
namespace {

using testing::ToWord;

using testing::OrderList;

// ---- row 102 ---------------------------------------------------------------------------------------------

class PatrolUnit : public testing::MonsterAiTest {
protected:
    // Calc ids written into skill 100's record below; the calcs registered for them answer 10
    // times the level for the end and 6 for the radius.
    static constexpr int32_t kSkill = 100;   // skill slot 0 of SetSkills
    static constexpr int32_t kEndCalc = 44;
    static constexpr int32_t kRadiusCalc = 45;

    // Builds one patrolling unit owned by a player in the same room, with skill 100's record
    // filled so that every value a hit carries can be traced back to a field set here.
    void SetUp() override {
        MonsterAiTest::SetUp();
        owner = world().AddPlayer("Owner");
        world().Place(owner, room_, 5000, 5000);
        // The owner's base stat 119 of 20 is the first share of the unit's stat 119: the first
        // test expects 20 + 15 (hit bonus) + 7 (weapon) = 42.
        world().SetBaseStat(owner, 119, 20);
        m = Patroller(500);
        SkillRecord* record = GetSkillRecord(kSkill);
        record->calcs[3] = kEndCalc;
        record->auraRangeCalc = kRadiusCalc;
        record->serverMissiles[0] = 77;
        record->sourceDamageWeight = 64;
        record->hitFlags = 0x30;
        // This cast stores a signed 16-bit value, yet the hit record is expected to hold 0x8012,
        // so it has to arrive there without sign extension.
        record->resultFlags = static_cast<int16_t>(0x8012);
        record->hitClass = 5;
        // Logs each unit the end calc runs for; at level 4 it answers 40, so a first turn at frame
        // 100 puts the end frame 140 into state14.
        world().SetSkillCalc(kSkill, kEndCalc, [this](Unit* unit, int32_t level) {
            endCalcUnits.push_back(unit);
            return 10 * level;   // 40 at level 4
        });
        // The radius calc has to be asked with the owner, not the patrolling unit; its 6 is the
        // radius every sweep is expected to use.
        world().SetSkillCalc(kSkill, kRadiusCalc, [this](Unit* unit, int32_t) {
            EXPECT_EQ(unit, owner);
            return 6;
        });
        // The spawn function answers whatever companion holds when it is called, so a test that
        // sets it to null spawns nothing.
        companion = world().AddMonster(501);
        spawns = &MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_OffA0000,
            [this](Unit*, GameInstance*, int32_t, int32_t, int32_t, int32_t, int32_t) { return companion; });
        // These answer fixed values the assertions trace: 250 lands in stat 68, 15 is both the
        // record's hit bonus and a share of stat 119, the weapon function hands back weapon (null
        // until a test sets it), and 7 is the weapon's share of stat 119.
        MRVN_STAND_IN(world(), D2COMMON_Ord10621, [](Unit*) { return 250; });
        MRVN_STAND_IN(world(), D2COMMON_GetSkillHitBonus, [](Unit*, int32_t, int32_t) { return 15; });
        MRVN_STAND_IN(world(), D2GAME_Off372C0, [this](Unit*) { return weapon; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10804, [](int32_t, Unit*, Unit*, Unit*, int32_t, int32_t) { return 7; });
        // Kept to count its calls: the first test expects one for each turn that moved on to the
        // other point.
        reach = &MRVN_STAND_IN(world(), D2COMMON_Ord10143, [](Unit*) { return 0; });
        // The hit record as the sweep hands it on (it lives on the turn's stack).
        world().SetAreaFilter([this](uint32_t, Unit*, Unit*) {
            // The filter runs for each unit a sweep considers, so a copy is taken only when a
            // sweep has appeared since the last copy, leaving exactly one record per sweep in
            // hits.
            if (world().areaWalks().size() > hits.size()) {
                hits.emplace_back();
                std::memcpy(&hits.back(), world().areaWalks().back().context, sizeof(AreaSkillHitParams));
            }
            return false;
        });
    }
    // A unit at (5100, 5100) with the slot skills, skill 100, the fixture's owner and a route from
    // A (5100, 5150) to B (5100, 5050); state14 of -1 leaves the end frame unset, so its first
    // turn is the one that sets up and spawns.
    Unit* Patroller(int32_t classId) {
        Unit* unit = Monster(classId, 5100, 5100);
        SetSkills(unit);
        world().GiveSkill(unit, kSkill, 3, 1);   // level 4 with its bonus
        testing::SetMonsterOwner(unit, owner);
        MonsterAiControl* control = MonsterDataOf(unit)->aiControl;
        control->state14 = -1;
        auto* route = world().Allocate<AiPatrolRoute>(0x20);
        route->ax = 5100;
        route->ay = 5150;
        route->bx = 5100;
        route->by = 5050;
        // The route reaches the turn as a pointer packed into the 32-bit word state20; 0 there
        // means no route, as the third test shows.
        control->state20 = static_cast<int32_t>(ToWord(route));
        // Gives the turn a movement block to write into; the first test reads field18 and field20
        // from it afterwards.
        MonsterDataOf(unit)->movement = world().Allocate<MonsterMovement>(0x40);
        return unit;
    }
    // Runs one row 102 turn at the given frame, by default for the fixture's unit, and returns
    // only the orders that turn added, since Orders keeps the unit's whole history.
    OrderList TurnAt(uint32_t frame, Unit* unit = nullptr) {
        unit = unit != nullptr ? unit : m;
        world().game()->frame = frame;
        const size_t before = Orders(unit).size();
        MonsterAiOverride102(world().game(), unit, Context(unit));
        const auto& all = Orders(unit);
        return OrderList(all.begin() + static_cast<long>(before), all.end());
    }
    MonsterAiControl* Control(Unit* unit) { return MonsterDataOf(unit)->aiControl; }
    // Flattens a copied hit record into eleven values, the source as its pointer word, so one
    // vector comparison checks a whole hit.
    static std::vector<int32_t> Values(const AreaSkillHitParams& hit) {
        return {hit.skill,
                hit.damagePercent,
                hit.attackBonus,
                hit.rollHit,
                hit.flags,
                hit.hitFlags,
                hit.field18,
                hit.divisor,
                hit.skillId,
                hit.skillLevel,
                static_cast<int32_t>(ToWord(hit.source))};
    }

    Unit *owner = nullptr, *m = nullptr, *companion = nullptr, *weapon = nullptr;
    testing::StandIn *spawns = nullptr, *reach = nullptr;
    // One copy per area sweep, taken by the area filter.
    std::vector<AreaSkillHitParams> hits;
    // Every unit the end calc ran for, in call order.
    std::vector<Unit*> endCalcUnits;
};

// An answer of 0 to a MoveTo counts as the point reached: the heading in state18 flips and, if the
// frame has reached state1C, a hit is made and the next one set 12 frames on; a second 0 in the
// same turn gives Idle 1.
TEST_F(PatrolUnit, PatrolsBetweenItsPointsHitsEveryTwelveFramesAndLeavesAfterItsEnd) {
    const std::string toA = "MoveTo 2 (5100, 5150) none 1 4";
    const std::string toB = "MoveTo 2 (5100, 5050) none 1 4";
    weapon = world().AddMonster(9);   // any unit the owner wields
    // What MoveTo answers, turn by turn.
    world().QueueMoveResults({1, 1, 0, 1, 1, 0, 0, 0, 1, 1});
    struct Step {
        uint32_t frame;
        OrderList orders;
        int32_t hitsSoFar;
        int32_t toward;    // control +0x18 after the turn
        int32_t nextHit;   // control +0x1C after the turn
    };
    // Frame 100 sets the next hit to 106 (frame + 6) and each hit moves it 12 on, 106, 118, 130;
    // at 125 a point is reached before 130, so no hit, and at 140 the hit is due but no point is
    // reached, so again none.
    const Step steps[] = {
        {100, {toA}, 0, 0, 106},        // first turn: spawn, first hit due at +6
        {103, {toA}, 0, 0, 106},        // under way
        {106, {toA, toB}, 1, 1, 118},   // A reached: toggle, hit, on to B
        {110, {toB}, 1, 1, 118},
        {118, {toB, toA, "Idle 1"}, 2, 0, 130},   // B reached, A does not start
        {125, {toA, toB}, 2, 1, 130},             // toggle without a hit
        {140, {toB}, 2, 1, 130},                  // the end frame itself still patrols
        {141, {"Request 0 none"}, 3, 1, 130},     // past the end: a last hit, then removal
    };
    for (const Step& step : steps) {
        EXPECT_EQ(TurnAt(step.frame), step.orders) << step.frame;
        EXPECT_EQ(static_cast<int32_t>(hits.size()), step.hitsSoFar) << step.frame;
        // The end frame set on the first turn, 100 + 40, never moves afterwards.
        EXPECT_EQ(Control(m)->state14, 140) << step.frame;
        EXPECT_EQ(Control(m)->state18, step.toward) << step.frame;
        EXPECT_EQ(Control(m)->state1C, step.nextHit) << step.frame;
    }
    // The turn past the end also leaves the removal flag set on the unit.
    EXPECT_NE(m->flags & kUnitFlagRemovalRequested, 0u);
    // No turn of these is expected to reach row 102's host function.
    EXPECT_TRUE(hostRuns_.empty());

    EXPECT_EQ(endCalcUnits, std::vector<Unit*>{m});   // the end frame, evaluated once

    // One spawn, at the unit's point, linked to it; the stats it adds.
    EXPECT_EQ(spawns->calls(),
              (std::vector<std::vector<uint32_t>>{{ToWord(owner), ToWord(world().game()), kSkill, 4, 77, 5100, 5100}}));
    // The companion's only logged call is its link to the patrolling unit.
    EXPECT_EQ(world().UnitLog(companion), (std::vector<std::string>{"LinkUnitToUnit " + testing::World::Who(m)}));
    EXPECT_EQ(world().StatOf(m, 68), 250);
    EXPECT_EQ(world().StatOf(m, 119), 20 + 15 + 7);

    // Each hit: the sweep around the unit and the record's eleven values.
    ASSERT_EQ(world().areaWalks().size(), 3u);
    // Three sweeps, one per hit at frames 106, 118 and 141, each centred on the unit with the
    // owner's radius of 6 and the edge callback.
    for (const auto& walk : world().areaWalks()) {
        EXPECT_EQ(walk.source, m);
        EXPECT_EQ(walk.radius, 6);
        EXPECT_EQ(walk.filter, 0x8583u);
        EXPECT_EQ(walk.callback, reinterpret_cast<void*>(&MrvnEdge_AreaSkillHitCallback));
        EXPECT_EQ(walk.last, 0);
    }
    // In Values order: 64 from sourceDamageWeight, damage percent 0, 15 from the hit bonus, roll
    // 1, 0x30 from hitFlags, 0x8012 from resultFlags, 5 from hitClass, divisor 1, the skill id,
    // level 4 (3 plus its bonus of 1) and the owner as source.
    const std::vector<int32_t> expected = {
        64, 0, 15, 1, 0x30, 0x8012, 5, 1, kSkill, 4, static_cast<int32_t>(ToWord(owner))};
    for (const AreaSkillHitParams& hit : hits) EXPECT_EQ(Values(hit), expected);
    EXPECT_EQ(reach->calls().size(), 3u);   // each turn that went on to the second goal
    // The turns are expected to leave 15 and 20 in the movement block given in Patroller.
    EXPECT_EQ(MonsterDataOf(m)->movement->field18, 15);
    EXPECT_EQ(MonsterDataOf(m)->movement->field20, 20);
}

// A first turn with no owner and a spawn that answers null, then a second unit with owner and
// companion but still no weapon.
TEST_F(PatrolUnit, FirstTurnWithoutCompanionOwnerOrWeapon) {
    companion = nullptr;
    Control(m)->hasOwner = 0;   // the unit counts for itself
    world().SetBaseStat(m, 119, 3);
    EXPECT_EQ(TurnAt(200), OrderList{"MoveTo 2 (5100, 5150) none 1 4"});
    // With no owner the spawn is asked with the unit itself as its first argument.
    EXPECT_EQ(spawns->last().at(0), ToWord(m));
    // With neither owner nor companion nothing is added: stat 68 stays 0 and stat 119 keeps the
    // unit's own 3.
    EXPECT_EQ(world().StatOf(m, 68), 0);
    EXPECT_EQ(world().StatOf(m, 119), 3);
    // The first hit is still due 6 frames on, 200 + 6.
    EXPECT_EQ(Control(m)->state1C, 206);

    // A fresh unit with the fixture's owner and a new companion, while weapon is still null.
    Unit* owned = Patroller(502);
    companion = world().AddMonster(501);
    EXPECT_EQ(TurnAt(200, owned).size(), 1u);
    EXPECT_EQ(world().StatOf(owned, 119), 20 + 15);   // no weapon: no weapon share
}

// state20 of 0 means no route: the unit idles, yet its first turn still sets the next hit to 106.
TEST_F(PatrolUnit, WithoutARouteItIdlesAndPastItsEndWithoutADueHitItOnlyLeaves) {
    Control(m)->state20 = 0;
    EXPECT_EQ(TurnAt(100), OrderList{"Idle 3"});
    EXPECT_EQ(Control(m)->state1C, 106);

    // End frame and next hit are preset, so there is no setup turn and no spawn; at 151 it is past
    // its end of 150 but its hit is due only at 160, so it leaves without a sweep.
    Unit* late = Patroller(503);
    Control(late)->state14 = 150;
    Control(late)->state1C = 160;
    EXPECT_EQ(TurnAt(151, late), OrderList{"Request 0 none"});
    EXPECT_TRUE(world().areaWalks().empty());
    EXPECT_EQ(spawns->calls().size(), 1u);   // the first unit's first turn only
}

// Two ways the first turn finds no skill: a record id beyond the 400 skill records MonsterAiTest
// makes, and a unit whose class lists skill 100 but that never got it; both leave at once with
// state14 untouched.
TEST_F(PatrolUnit, AMissingSkillRecordOrUnitSkillEndsItAtOnce) {
    Unit* noRecord = Patroller(504);
    Record(noRecord)->skills[0] = 999;   // past the skill table
    // Built by hand rather than by Patroller so GiveSkill is never called for it.
    Unit* noSkill = Monster(505, 5100, 5100);
    SetSkills(noSkill);
    Control(noSkill)->state14 = -1;
    for (Unit* unit : {noRecord, noSkill}) {
        EXPECT_EQ(TurnAt(100, unit), OrderList{"Request 0 none"});
        EXPECT_EQ(Control(unit)->state14, -1);
    }
    EXPECT_TRUE(spawns->calls().empty());
    EXPECT_TRUE(world().areaWalks().empty());
}

TEST_F(PatrolUnit, ATurnAllocatesNothing) {
    // The first turn, then one through every step; thunks bind on their first call.
    world().QueueMoveResults({1});
    // Frame 100: the setup turn, which spawns and moves toward A.
    TurnAt(100);
    // Frame 106: A reached and B not started, so Idle 1, with the first hit made.
    world().QueueMoveResults({0, 0});
    EXPECT_EQ(TurnAt(106).back(), "Idle 1");
    world().ClearCalls();
    // Frame 118: B reached, A started; frame 130: A reached, B not started; both are hit frames,
    // so each turn sweeps once.
    world().QueueMoveResults({0, 1, 0, 0});
    // Allocated before the scope opens so that only the two turns are counted.
    MonsterAiContext* context = Context(m);
    {
        testing::AllocationScope scope;
        world().game()->frame = 118;
        MonsterAiOverride102(world().game(), m, context);
        world().game()->frame = 130;
        MonsterAiOverride102(world().game(), m, context);
        EXPECT_EQ(scope.count(), 0u);
    }
    // ClearCalls emptied the sweep log, so these two are the hits at 118 and 130.
    EXPECT_EQ(world().areaWalks().size(), 2u);
}

// ---- row 106 ---------------------------------------------------------------------------------------------

class PetSetup : public testing::MonsterAiTest {
protected:
    static constexpr int32_t kSummonSkill = 150;

    // A class 1 player holding the summon skill at level 7 and one without it; skill 150's record
    // lists summon skills 160, 161 and 162 at entries 0, 2 and 4, with -1 between them.
    void SetUp() override {
        MonsterAiTest::SetUp();
        skilled = world().AddPlayer("Skilled", 1);
        world().GiveSkill(skilled, kSummonSkill, 5, 2);   // level 7 with its bonus
        novice = world().AddPlayer("Novice", 1);
        SkillRecord* record = GetSkillRecord(kSummonSkill);
        const int16_t ids[] = {160, -1, 161, -1, 162};
        for (int k = 0; k < 5; ++k) {
            record->summonSkills[k] = ids[k];
            record->summonSkillCalcs[k] = 70 + k;
            // Calc 70 + k answers 10 times the level plus k, so entry 2 (skill 161) at level 7
            // gives 72; each has to be asked with the pet's owner.
            world().SetSkillCalc(kSummonSkill, 70 + k, [this, k](Unit* unit, int32_t level) {
                EXPECT_EQ(unit, owner);
                return 10 * level + k;
            });
        }
        // Class 1 has four class skills, ids 200 + i; the accept function keeps only even ids, 200
        // and 202 of four tries, and the level function adds the id's last digit, so 202 at level
        // 7 gives 9.
        MRVN_STAND_IN(world(), D2COMMON_Ord11120, [](int32_t playerClass) { return playerClass == 1 ? 4 : 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10044, [](int32_t, int32_t i) { return 200 + i; });
        accepts = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA3D60, [this](Unit* from, int32_t skill, Unit* pet) {
            EXPECT_EQ(from, owner);
            EXPECT_EQ(pet, m);
            return skill % 2 == 0 ? 1 : 0;
        });
        levels = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA3D00, [this](int32_t skill, Unit* from, int32_t level) {
            EXPECT_EQ(from, owner);
            return level + skill % 10;
        });
    }
    // A fresh pet whose class record word 0x80 names the summon skill, optionally holding skill
    // 120, with state14, 18 and 1C non-zero so their reset shows.
    void Pet(int32_t classId, Unit* by, bool ownSkills) {
        owner = by;
        m = Monster(classId);
        SetWord<0x80>(m, kSummonSkill);
        if (ownSkills) world().GiveSkill(m, 120, 1);
        MonsterAiControl* control = MonsterDataOf(m)->aiControl;
        control->state14 = 5;
        control->state18 = 6;
        control->state1C = 9;
        testing::SetMonsterOwner(m, by);
    }
    // Clears earlier calls and host runs so accepts, levels and the unit log hold only this
    // setup's work.
    std::vector<std::string> SetUpPet() {
        world().ClearCalls();
        hostRuns_.clear();
        MonsterAiSetup106(world().game(), m, Context(m));
        return world().UnitLog(m);
    }
    // The owner class's accepted skills (200 and 202) at the host's level,
    // then the summon skill's entries 160, 161 and 162 by their calcs.
    static std::vector<std::string> Assigned(int32_t level) {
        auto line = [](int32_t skill, int32_t at) {
            return "AssignSkill " + std::to_string(skill) + " " + std::to_string(at);
        };
        return {line(200, level), line(202, level + 2), line(160, 10 * level), line(161, 10 * level + 2),
                line(162, 10 * level + 4)};
    }

    Unit *skilled = nullptr, *novice = nullptr, *owner = nullptr, *m = nullptr;
    testing::StandIn *accepts = nullptr, *levels = nullptr;
};

TEST_F(PetSetup, TakesTheOwnersLevelHandSkillsClassSkillsAndSummonSkills) {
    // A pet with skill 120 puts it in both hands; with no skill at all it is given skill 0 at
    // level 1, which then goes in both hands.
    const std::vector<std::string> hands = {"SetLeftSkill 120", "SetRightSkill 120"};
    const std::vector<std::string> given = {"AssignSkill 0 1", "SetLeftSkill 0", "SetRightSkill 0"};
    struct Case {
        const char* what;
        bool ownerHasSkill, ownSkills;
        int32_t level;
        std::vector<std::string> hands;
    };
    const Case cases[] = {
        {"the owner's level, the pet's first skill in both hands", true, true, 7, hands},
        {"an owner without the summon skill: level 1", false, true, 1, hands},
        {"no skill list: skill 0 given and taken", true, false, 7, given},
    };
    // Each case takes a new class id because SetWord writes the class record, which every monster
    // of that class shares.
    int32_t classId = 600;
    for (const Case& c : cases) {
        Pet(classId++, c.ownerHasSkill ? skilled : novice, c.ownSkills);
        std::vector<std::string> expected = c.hands;
        for (const std::string& line : Assigned(c.level)) expected.push_back(line);
        EXPECT_EQ(SetUpPet(), expected) << c.what;
        const MonsterAiControl* control = MonsterDataOf(m)->aiControl;
        EXPECT_EQ(control->state14, 0) << c.what;
        EXPECT_EQ(control->state18, 0) << c.what;
        // state1C keeps the level the skills were given at: 7 from the owner's summon skill, or 1
        // without it.
        EXPECT_EQ(control->state1C, c.level) << c.what;
        // Four class skills are tried in every case, accepted or not.
        EXPECT_EQ(accepts->calls().size(), 4u) << c.what;
        EXPECT_EQ(levels->last(), (std::vector<uint32_t>{202, ToWord(owner), static_cast<uint32_t>(c.level)}))
            << c.what;
        EXPECT_TRUE(hostRuns_.empty()) << c.what;
        EXPECT_TRUE(world().Orders(m).empty()) << c.what;
    }
}

// Three ways the owner is not a player in the game; each still resets the state and puts skill 120
// in both hands, with state1C at 1 and no class or summon skills handed out.
TEST_F(PetSetup, WithoutAPlayerOwnerOnlyTheResetAndTheHandSkills) {
    Unit* boss = world().AddMonster(700);
    struct Case {
        const char* what;
        std::function<void(MonsterAiControl*)> change;
    };
    const Case cases[] = {
        {"no owner", [](MonsterAiControl* control) { control->hasOwner = 0; }},
        {"an owner not in the game", [](MonsterAiControl* control) { control->ownerId = 4242; }},
        {"a monster owner",
         [&](MonsterAiControl* control) {
             // The id of a monster that is in the game, typed as a monster.
             control->ownerId = boss->unitId;
             control->ownerType = kUnitMonster;
         }},
    };
    int32_t classId = 620;
    for (const Case& c : cases) {
        Pet(classId++, skilled, true);
        c.change(MonsterDataOf(m)->aiControl);
        EXPECT_EQ(SetUpPet(), (std::vector<std::string>{"SetLeftSkill 120", "SetRightSkill 120"})) << c.what;
        EXPECT_EQ(MonsterDataOf(m)->aiControl->state1C, 1) << c.what;
        EXPECT_EQ(MonsterDataOf(m)->aiControl->state14, 0) << c.what;
        EXPECT_TRUE(accepts->calls().empty()) << c.what;
    }
}

}   // namespace
}   // namespace mrvn
