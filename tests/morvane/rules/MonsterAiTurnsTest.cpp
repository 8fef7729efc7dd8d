// The turn functions of rows 6 to 61, branch by branch, with scripted draws
// and records: the order each gives, the stats and control fields it writes,
// and whether the row's host function ran after it.
#include <algorithm>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StatIds.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimMonsterOwner.h"

namespace mrvn {
namespace {

using testing::Mod;
using testing::ModAtLeast;
using testing::ModBelow;
using testing::World;

using testing::OrderList;
using testing::Runs;

using MonsterAiTurns = testing::MonsterAiTest;

// ---- row 6 ----------------------------------------------------------------------------------

class Row6 : public MonsterAiTurns {
protected:
    void SetUp() override {
        MonsterAiTurns::SetUp();
        // Class 40 at (5100, 5100); MovementBranches relies on this position for its
        // remembered-position value and its step points.
        m = Monster(40, 5100, 5100);
        SetSkills(m);
        // Word 0x84 set to 1 selects this row's own behaviour; OtherMonstersAreTheHosts shows that
        // 2 hands the turn to the host instead.
        SetWord<0x84>(m, 1);
        SetLife(m, 100);
        // The control block is cached so cases can seed state14 (drop counter), state18
        // (remembered position) and state1C (stuck counter) directly before each turn.
        control = MonsterDataOf(m)->aiControl;
        // D2GAME_Off75680 is replaced by a lambda that keeps each request's monster in `dropped`,
        // while `drops` keeps every call so a case can count the rolls made.
        drops = &MRVN_STAND_IN(world(), D2GAME_Off75680,
                               [this](GameInstance*, Unit*, int32_t, MonsterDropRequest* request) {
                                   dropped.push_back(request->monster);
                               });
    }
    Unit* m = nullptr;
    MonsterAiControl* control = nullptr;
    testing::StandIn* drops = nullptr;
    std::vector<Unit*> dropped;   // the request's monster at each roll
};

TEST_F(Row6, DropRollsFollowLifeAndStopAtTen) {
    struct Case {
        int32_t life;
        int32_t counter;
        bool roll;
    };
    // The ten cases fit a roll whenever the counter is below (100 - life) / 10, for example life
    // 55 allows 4 and counter 3 rolls, while life 50 allows 5 and counter 5 does not.
    const Case cases[] = {
        {100, 0, false}, {95, 0, false}, {91, 0, false}, {90, 0, true}, {90, 1, false},
        {55, 3, true},   {50, 5, false}, {1, 8, true},   {0, 9, true},  {0, 10, false},
    };
    // Mode 0 is the standing mode here, so only the drop rolls run and no movement branch adds to
    // the turn.
    m->mode = 0;
    for (const Case& c : cases) {
        SetLife(m, c.life);
        control->state14 = c.counter;
        // Calls are cleared per case so the size check counts only this turn's roll.
        drops->clear();
        Run(&MrvnEdge_MonsterAiOverride6, m, Context(m));
        EXPECT_EQ(drops->calls().size(), c.roll ? 1u : 0u) << c.life << " " << c.counter;
        // The counter grows by one exactly when a roll is made and is left alone otherwise.
        EXPECT_EQ(control->state14, c.counter + (c.roll ? 1 : 0)) << c.life;
        if (c.roll) {
            // The call's second word carries the monster as a machine word, matching the request's
            // monster that the lambda records.
            EXPECT_EQ(drops->last().at(1), testing::ToWord(m));
        }
    }
    // A monster at no life, turn after turn: ten rolls in all.
    control->state14 = 0;
    // At life 0 the ceiling is (100 - 0) / 10 = 10, so fifteen turns give ten rolls and five turns
    // without one.
    SetLife(m, 0);
    drops->clear();
    for (int turn = 0; turn < 15; ++turn) Run(&MrvnEdge_MonsterAiOverride6, m, Context(m));
    EXPECT_EQ(drops->calls().size(), 10u);
    EXPECT_EQ(control->state14, 10);
    for (Unit* monster : dropped) EXPECT_EQ(monster, m);
}

TEST_F(Row6, KindTwoEventsGoUnlessStandingOrDead) {
    // Modes 0 and 12 count as standing or dead here; 1 and 3 do not.
    for (int32_t mode : {0, 12, 1, 3}) {
        Unit* unit = Monster(40);
        unit->mode = mode;
        world().AddTimedEvent(unit, 2);
        world().AddTimedEvent(unit, 3);
        world().AddTimedEvent(unit, 2);
        Run(&MrvnEdge_MonsterAiOverride6, unit, Context(unit));
        // Only kind 2 events are removed, both of them, and only outside the kept modes; the
        // single kind 3 event survives in every mode.
        const bool kept = mode == 0 || mode == 12;
        EXPECT_EQ(world().CountTimedEvents(unit, 2), kept ? 2 : 0) << mode;
        EXPECT_EQ(world().CountTimedEvents(unit, 3), 1) << mode;
    }
}

TEST_F(Row6, MovementBranches) {
    // The target lies right of and below the monster (x higher, y lower), which sets the step's
    // direction on each axis.
    Unit* t = Target(5120, 5090);
    const std::string tw = World::Who(t);
    // `here` is the monster's x times y, the value the function stores in state18 as its
    // remembered position once it has moved.
    const int32_t here = 5100 * 5100;
    struct Case {
        const char* what;
        int32_t mode;
        bool target;
        int32_t remembered, stuck, distance;
        std::vector<testing::DrawTest> draws;
        OrderList orders;
        int32_t rememberedAfter, stuckAfter;
    };
    // Remembered equal to `here` means the monster has not moved; a step needs state1C of at least
    // 3 and a distance below 10, and the step is 2 plus the draw toward the target on each axis,
    // so draw 1 gives (5103, 5097).
    const Case cases[] = {
        {"stuck long and near: a step towards the target",
         1,
         true,
         here,
         3,
         9,
         {Mod(3, 1)},
         {"UseSkill 100 none (5103, 5097) 4"},
         here,
         0},
        {"stuck long, smallest step", 1, true, here, 5, 0, {Mod(3, 0)}, {"UseSkill 100 none (5102, 5098) 4"}, here, 0},
        {"stuck but not long", 1, true, here, 2, 5, {}, {"OffF29B0 4"}, here, 3},
        {"stuck long but far", 1, true, here, 3, 10, {}, {"OffF29B0 4"}, here, 4},
        {"moved, even draw", 1, true, 7, 3, 5, {Mod(2, 0)}, {"OffF2D80 " + tw + " 7 0", "OffF29B0 4"}, here, 0},
        {"moved, odd draw", 1, true, 7, 3, 5, {Mod(2, 1)}, {"OffF2D80 " + tw + " 7 0"}, here, 0},
        {"no target, one in three", 1, false, 7, 3, 5, {Mod(3, 0)}, {"OffF29B0 10"}, 7, 3},
        {"no target, otherwise", 1, false, 7, 3, 5, {Mod(3, 2)}, {"Idle 10"}, 7, 3},
        {"standing", 0, true, 7, 3, 5, {}, {"Idle 10"}, 7, 3},
    };
    // Each case reseeds mode, both control fields and the unit's draws, so no case depends on the
    // one before it.
    for (const Case& c : cases) {
        m->mode = c.mode;
        control->state18 = c.remembered;
        control->state1C = c.stuck;
        ScriptUnitDraws(m, c.draws);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride6, m, Context(m, c.target ? t : nullptr, c.distance));
        // When it does not step while stuck, the stuck counter rises by one (2 becomes 3, 3
        // becomes 4), and a step or a move resets it to 0.
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        EXPECT_EQ(control->state18, c.rememberedAfter) << c.what;
        EXPECT_EQ(control->state1C, c.stuckAfter) << c.what;
    }
    // The step goes the other way when the target lies lower on an axis.
    world().Place(t, room_, 5090, 5120);
    m->mode = 1;
    control->state18 = here;
    control->state1C = 3;
    ScriptUnitDraws(m, {Mod(3, 2)});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride6, m, Context(m, t, 1)).orders,
              (OrderList{"UseSkill 100 none (5096, 5104) 4"}));
}

TEST_F(Row6, OtherMonstersAreTheHosts) {
    // Any word 0x84 other than 1 leaves the turn to the row's host function.
    SetWord<0x84>(m, 2);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride6, m, Context(m)).hostRuns, Host(6));
    SetWord<0x84>(m, 1);
    MonsterAiContext* context = Context(m);
    // With no control block the function neither rolls drops nor orders, and runs the host.
    context->control = nullptr;
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride6, m, context);
    EXPECT_EQ(turn.hostRuns, Host(6));
    EXPECT_TRUE(turn.orders.empty());
    EXPECT_TRUE(drops->calls().empty());
}

// ---- rows 7 and 22 ----------------------------------------------------------------------------

TEST_F(MonsterAiTurns, Row7) {
    // Class 1103 gets the row's behaviour; class 1102 below goes to the host.
    Unit* m = Monster(1103);
    SetSkills(m);
    // aiDelays[2] is set to 6 here, and the idle order of the last case carries 12.
    Record(m)->aiDelays[2] = 6;
    Unit* t = Target();
    struct Case {
        const char* what;
        bool state13;
        int32_t distance;
        std::vector<testing::DrawTest> rand;
        OrderList orders;
        Runs host;
    };
    // Without state 13 skill 0 is used at once with no draw; with it, a draw below 20 picks skill
    // 1 under distance 20 and skill 2 from 20 on, while a draw of 20 or more idles and runs the
    // host with an extra argument 1.
    const Case cases[] = {
        {"without state 13", false, 50, {}, {Skill(0, t)}, {}},
        {"near, below 20", true, 19, {Mod(100, 19)}, {Skill(1, t)}, {}},
        {"far, below 20", true, 20, {Mod(100, 0)}, {Skill(2, t)}, {}},
        {"near, 20 or more: idle and the host", true, 5, {Mod(100, 20)}, {"Idle 12"}, Host(7, 1)},
    };
    for (const Case& c : cases) {
        world().SetState(m, 13, c.state13);
        ScriptRand(c.rand);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride7, m, Context(m, t, c.distance));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_EQ(turn.hostRuns, c.host) << c.what;
    }
    // A different class takes no branch and runs only the host.
    Unit* other = Monster(1102);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride7, other, Context(other, t)).hostRuns, Host(7));
}

TEST_F(MonsterAiTurns, Row22) {
    Unit* m = Monster(1104, 5100, 5100);
    SetSkills(m);
    Unit* t = Target();
    struct Case {
        uint32_t draw;
        OrderList orders;
    };
    // Draws 0 to 29 pick skill 0, 30 to 59 skill 2, and 60 to 89 skill 3, each at the target, with
    // the host never run.
    const Case cases[] = {
        {0, {Skill(0, t)}},  {29, {Skill(0, t)}}, {30, {Skill(2, t)}},
        {59, {Skill(2, t)}}, {60, {Skill(3, t)}}, {89, {Skill(3, t)}},
    };
    for (const Case& c : cases) {
        ScriptUnitDraws(m, {Mod(100, c.draw)});
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride22, m, Context(m, t));
        EXPECT_EQ(turn.orders, c.orders) << c.draw;
        EXPECT_TRUE(turn.hostRuns.empty());
    }
    // 90 and above: skill 1 at a point around the monster, x drawn first.
    ScriptUnitDraws(m, {Mod(100, 90)});
    // The two world draws place the point: x is 5100 - 20 + 0 = 5080 and y is 5100 - 20 + 39 =
    // 5119.
    ScriptRand({Mod(40, 0), Mod(40, 39)});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride22, m, Context(m, t)).orders,
              (OrderList{"UseSkill 101 none (5080, 5119) 11"}));
    // Without a target the function gives the turn to the host.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride22, m, Context(m)).hostRuns, Host(22));   // no target
}

// ---- row 25 --------------------------------------------------------------------------------------

class Row25 : public MonsterAiTurns {
protected:
    void SetUp() override {
        MonsterAiTurns::SetUp();
        m = Monster(60, 5100, 5100);
        SetSkills(m);
        // These words set the thresholds the branches read: 0x72 (40) bounds the help roll, 0x78
        // (7) is the counter after calling help, 0x7E (30) bounds the first skill roll, and 0x84
        // (60) bounds the second skill roll.
        SetWord<0x6C>(m, 50);
        SetWord<0x72>(m, 40);
        SetWord<0x78>(m, 7);
        SetWord<0x7E>(m, 30);
        SetWord<0x84>(m, 60);
        // spawnClass picks the class of the helper created when calling for help.
        Record(m)->spawnClass = 26;
        Record(m)->aiDelays[2] = 5;
        t = Target();
    }
    Unit *m = nullptr, *t = nullptr;
};

TEST_F(Row25, CallsForHelpWhenHurtAndReady) {
    SetLife(m, 50);
    // Roll 40 passes the help check at its bound; TheOtherBranches shows 41 failing.
    ScriptRolls({40});
    // The two unit draws offset the helper from the monster: 5100 - 8 + 0 = 5092 and 5100 - 8 + 15
    // = 5107.
    ScriptUnitDraws(m, {Mod(16, 0), Mod(16, 15)});
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride25, m, Context(m, t));
    EXPECT_EQ(turn.orders, (OrderList{"Idle 5"}));
    EXPECT_TRUE(turn.hostRuns.empty());
    EXPECT_TRUE(RollsUsedUp());
    // Calling for help sets the counter from word 0x78, which is 7.
    EXPECT_EQ(Stat(m, kStatAiCounter), 7);
    ASSERT_EQ(world().created().size(), 1u);
    Unit* help = world().created()[0].unit;
    int32_t x = 0, y = 0;
    World::PositionOf(help, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(5092, 5107));
    EXPECT_EQ(help->classId, 26);
    EXPECT_EQ(help->mode, 1);
    // Both flag bits must be set on the helper, which is also linked to the calling monster.
    EXPECT_EQ(help->flags & 0x4020000u, 0x4020000u);
    EXPECT_EQ(world().UnitLog(help), (OrderList{"LinkUnitToUnit " + World::Who(m)}));
}

TEST_F(Row25, TheOtherBranches) {
    // The guardian sits in the monster's room; each case either points the game's guardian slot at
    // it, at the monster itself, or leaves the slot null.
    Unit* guardian = Monster(1104, 5100, 5100);
    struct Case {
        const char* what;
        int32_t life, counter;
        Unit* guardianAt;   // null: none
        int32_t gx, gy;
        std::vector<int32_t> rolls;
        int32_t word84;
        OrderList orders;
        int32_t counterAfter;
        bool host;
    };
    const std::string g = World::Who(guardian);
    // Life 50 or 10 counts as hurt and 80 does not; a positive counter drops by one each turn and
    // blocks the help call and the second skill; roll 30 or less takes skill 0 at the target;
    // otherwise roll 60 or less takes skill 2 and sets the counter to 5.
    const Case cases[] = {
        {"hurt but the roll fails", 50, 0, nullptr, 0, 0, {41, 30}, 60, {Skill(0, t)}, 0, false},
        {"hurt but cooling down", 10, 2, nullptr, 0, 0, {40, 30}, 60, {Skill(0, t)}, 1, false},
        {"a far guardian", 80, 0, guardian, 5100, 5127, {}, 60, {Skill(3, guardian)}, 0, false},
        {"a near guardian", 80, 0, guardian, 5100, 5126, {30}, 60, {Skill(0, t)}, 0, false},
        {"the guardian is itself", 80, 0, m, 0, 0, {30}, 60, {Skill(0, t)}, 0, false},
        {"the second skill", 80, 0, nullptr, 0, 0, {31, 60}, 60, {Skill(2, t)}, 5, false},
        {"the second skill's roll fails", 80, 0, nullptr, 0, 0, {31, 61}, 60, {}, 0, true},
        {"no second skill", 80, 0, nullptr, 0, 0, {31}, 0, {}, 0, true},
        {"the second skill cooling down", 80, 1, nullptr, 0, 0, {31}, 60, {}, 0, true},
    };
    for (const Case& c : cases) {
        SetLife(m, c.life);
        world().SetBaseStat(m, kStatAiCounter, c.counter);
        // The guardian's distance decides the branch: 27 away (y 5127) draws skill 3 toward it,
        // while 26 away (y 5126) falls through to the rolls.
        world().game()->guardian = c.guardianAt;
        // The guardian is only moved when it is the one in the slot, so other cases never shift
        // it.
        if (c.guardianAt == guardian) world().Place(guardian, room_, c.gx, c.gy);
        SetWord<0x84>(m, c.word84);
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride25, m, Context(m, t));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_EQ(turn.hostRuns, c.host ? Host(25) : Runs{}) << c.what;
        // Every scripted roll must be consumed, which shows how many rolls each branch makes: none
        // for the far guardian, one when word 0x84 is 0 or the counter is positive.
        EXPECT_TRUE(RollsUsedUp()) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.counterAfter) << c.what;
        EXPECT_TRUE(world().created().empty()) << c.what;
    }
    // The slot keeps an address: once the host gave the far guardian's
    // record to a wolf, the wolf is not the guardian to call.
    SetLife(m, 80);
    world().SetBaseStat(m, kStatAiCounter, 0);
    SetWord<0x84>(m, 60);
    world().game()->guardian = guardian;
    // The reused record stands 27 away, where the guardian would draw skill 3, yet the turn takes
    // the plain skill 0 roll.
    world().Place(world().ReuseRecord(guardian, kUnitMonster, 7), room_, 5100, 5127);
    ScriptRolls({30});
    EXPECT_EQ(Run(&MonsterAiOverride25, m, Context(m, t)).orders, (OrderList{Skill(0, t)}));
    EXPECT_TRUE(RollsUsedUp());

    // With word 0x7E at 0 the function gives the turn to the host.
    SetWord<0x7E>(m, 0);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride25, m, Context(m, t)).hostRuns, Host(25));
}

// ---- rows 32 and 35 ---------------------------------------------------------------------------

TEST_F(MonsterAiTurns, Row32WaitsInMapLevels) {
    // A room of level 150 is where class 147 waits with a delay of 25 instead of acting.
    Room* mapRoom = world().AddRoom(150, 9000, 9000);
    Unit* inMap = Monster(147);
    world().Place(inMap, mapRoom, 9010, 9010);
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride32, inMap, Context(inMap));
    EXPECT_EQ(turn.orders, (OrderList{"SetAiDelay 25"}));
    EXPECT_TRUE(turn.hostRuns.empty());

    // The same class outside that level, and another class inside it, both go to the host.
    Unit* outside = Monster(147);   // level 1
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride32, outside, Context(outside)).hostRuns, Host(32));
    Unit* other = Monster(148);
    world().Place(other, mapRoom, 9020, 9010);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride32, other, Context(other)).hostRuns, Host(32));
}

TEST_F(MonsterAiTurns, Row35RunsItsWholeResistanceCycle) {
    Unit* m = Monster(894);
    SetSkills(m);
    MonsterClassRecord* record = Record(m);
    // Word 0x56 (9) appears in the first order, 0x58 (50) bounds the first roll, and 0x5C (3) and
    // 0x5E (5) are the counter values at which the steps restore and wrap.
    SetWord<0x56>(m, 9);
    SetWord<0x58>(m, 50);
    SetWord<0x5C>(m, 3);
    SetWord<0x5E>(m, 5);
    record->aiDelays[2] = 4;
    // The class's own values of stats 36, 37, 39, 41, 43, 45.
    const int16_t own[16] = {10, 0, 0, 11, 0, 0, 12, 0, 0, 13, 0, 0, 14, 0, 0, 15};
    // The stats read back are entries 0, 3, 6, 9, 12 and 15 of the table, which the restoring
    // turns write back as 10 to 15.
    std::copy(std::begin(own), std::end(own), record->resistances);
    Unit* t = Target();
    auto resistances = [&] {
        return std::vector<int32_t>{Stat(m, 36), Stat(m, 37), Stat(m, 39), Stat(m, 41), Stat(m, 43), Stat(m, 45)};
    };
    // Raised values are fixed and replace the class's own values while state 8, the shield, is on.
    const std::vector<int32_t> raised = {75, 50, 99, 99, 99, 99};
    const std::vector<int32_t> restored = {10, 11, 12, 13, 14, 15};

    struct Step {
        std::vector<int32_t> rolls;
        OrderList orders;
        Runs host;
        int32_t counter, phase;
        std::vector<int32_t> resistances;
        bool shield;
    };
    // Seven turns: roll 50 raises and turns the shield on; a skill turn flips phase to 0; roll 51
    // fails into the host; at counter 4 the values are restored and the shield goes; at 5 it still
    // idles; the counter wraps to 0; then the cycle starts again with a skill turn.
    const Step steps[] = {
        {{50}, {"OffF1B10 9"}, {}, 1, 1, raised, true}, {{}, {Skill(1, t)}, {}, 2, 0, raised, true},
        {{51}, {}, Host(35), 3, 1, raised, true},       {{}, {"Idle 4"}, {}, 4, 1, restored, false},
        {{}, {"Idle 4"}, {}, 5, 1, restored, false},    {{}, {"Idle 4"}, {}, 0, 1, restored, false},
        {{}, {Skill(1, t)}, {}, 1, 0, raised, true},
    };
    int turnNumber = 0;
    for (const Step& step : steps) {
        ++turnNumber;
        ScriptRolls(step.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride35, m, Context(m, t));
        EXPECT_EQ(turn.orders, step.orders) << turnNumber;
        EXPECT_EQ(turn.hostRuns, step.host) << turnNumber;
        EXPECT_TRUE(RollsUsedUp()) << turnNumber;
        EXPECT_EQ(Stat(m, kStatAiCounter), step.counter) << turnNumber;
        EXPECT_EQ(Stat(m, kStatAiPhase), step.phase) << turnNumber;
        EXPECT_EQ(resistances(), step.resistances) << turnNumber;
        EXPECT_EQ(world().HasState(m, 8), step.shield) << turnNumber;
    }
    // The restoring turn refreshed twice, the next one once.
    const auto& log = world().UnitLog(m);
    // Three refreshes in all over the seven turns, none on the turns that keep the values raised.
    EXPECT_EQ(std::count(log.begin(), log.end(), "RefreshUnit"), 3);
    Unit* other = Monster(895);
    // Class 895 is not handled by this row and goes to the host.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride35, other, Context(other, t)).hostRuns, Host(35));
}

// ---- rows 47 and 49 ----------------------------------------------------------------------------

TEST_F(MonsterAiTurns, Row47) {
    Unit* m = Monster(70);
    SetSkills(m);
    SetWord<0x7E>(m, 1);
    // Word 0x78 (6) is the counter after a ready skill, and 0x72 (40) bounds the roll that picks
    // skill 1 over walking.
    SetWord<0x78>(m, 6);
    SetWord<0x72>(m, 40);
    Record(m)->aiDelays[2] = 5;
    Unit* t = Target();
    // The walk order the out-of-reach branch gives toward the target.
    const std::string walk = "MoveTo 2 (0, 0) " + World::Who(t) + " 1 0";
    struct Case {
        const char* what;
        int32_t counter, phase, flag;
        int32_t reach;
        std::vector<int32_t> rolls;
        OrderList orders;
        int32_t counterAfter, phaseAfter, flagAfter;
    };
    // A counter of 0 or less means ready: phase 0 uses skill 2, phase 1 uses skill 3, the phase
    // flips and the counter resets to 6; otherwise the counter drops by one, flag 1 idles and
    // clears the flag, reach takes skill 0 and sets the flag, and out of reach roll 41 walks while
    // roll 40 takes skill 1.
    const Case cases[] = {
        {"ready, phase 0", 0, 0, 0, 0, {}, {Skill(2, t)}, 6, 1, 0},
        {"ready, phase 1", -3, 1, 1, 0, {}, {Skill(3, t)}, 6, 0, 1},
        {"cooling, resting", 3, 0, 1, 1, {}, {"Idle 5"}, 2, 0, 0},
        {"cooling, in reach", 3, 0, 0, 1, {}, {Skill(0, t)}, 2, 0, 1},
        {"cooling, out of reach, walks", 3, 0, 0, 0, {41}, {walk}, 2, 0, 0},
        {"cooling, out of reach, skill 1", 1, 0, 0, 0, {40}, {Skill(1, t)}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        world().SetBaseStat(m, kStatAiCounter, c.counter);
        world().SetBaseStat(m, kStatAiPhase, c.phase);
        world().SetBaseStat(m, kStatAiFlag, c.flag);
        ScriptRolls(c.rolls);
        // The fourth argument is the reach value the in-reach branches test.
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride47, m, Context(m, t, 1, c.reach));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        EXPECT_TRUE(RollsUsedUp()) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.counterAfter) << c.what;
        EXPECT_EQ(Stat(m, kStatAiPhase), c.phaseAfter) << c.what;
        EXPECT_EQ(Stat(m, kStatAiFlag), c.flagAfter) << c.what;
    }
    // In reach without a target: the roll decides.
    world().SetBaseStat(m, kStatAiCounter, 3);
    ScriptRolls({0});
    // Without a target and in reach, roll 0 takes skill 1 with no target rather than skill 0.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride47, m, Context(m, nullptr, 1, 1)).orders, (OrderList{Skill(1, nullptr)}));
    SetWord<0x7E>(m, 0);
    // With word 0x7E at 0 the function gives the turn to the host.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride47, m, Context(m, t)).hostRuns, Host(47));
}

TEST_F(MonsterAiTurns, Row49) {
    Unit* m = Monster(71);
    SetSkills(m);
    // Word 0x7E (50) is the life at or below which the monster counts as hurt.
    SetWord<0x7E>(m, 50);
    Unit* t = Target();
    struct Case {
        const char* what;
        int32_t life, counter, distance;
        OrderList orders;
        bool host;
        int32_t counterAfter;
    };
    // The first hurt turn uses skill 7 and sets the counter to 1; once the counter is set, life no
    // longer matters, distance 3 walks and distance 2 takes skill 4, and the counter keeps its
    // value.
    const Case cases[] = {
        {"healthy: the host", 51, 0, 1, {}, true, 0},
        {"hurt: skill 7 once", 50, 0, 1, {Skill(7, t)}, false, 1},
        {"then far: walks", 50, 1, 3, {"MoveTo 2 (0, 0) " + World::Who(t) + " 1 7"}, false, 1},
        {"then near: skill 4", 90, 4, 2, {Skill(4, t)}, false, 4},
    };
    for (const Case& c : cases) {
        SetLife(m, c.life);
        world().SetBaseStat(m, kStatAiCounter, c.counter);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride49, m, Context(m, t, c.distance));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_EQ(turn.hostRuns, c.host ? Host(49) : Runs{}) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.counterAfter) << c.what;
    }
}

// ---- rows 50 and 51 ---------------------------------------------------------------------------

class Summoners : public MonsterAiTurns {
protected:
    Unit* Boss(int32_t classId) {
        Unit* boss = Monster(classId, 5100, 5100);
        // Difficulty 2 with aiDistances[2] set gives the boss a distance of 10 for these turns.
        world().game()->difficulty = 2;
        Record(boss)->aiDistances[2] = 10;
        return boss;
    }
    // Minions stand in the boss's room at (5010 + i, 5010), so the turn counts them.
    void Minions(int32_t classId, int count) {
        for (int i = 0; i < count; ++i) {
            Unit* minion = world().AddMonster(classId);
            world().Place(minion, room_, 5010 + i, 5010);
        }
    }
    // The summons since `before`, by class.
    std::vector<int32_t> Summoned(size_t before) {
        std::vector<int32_t> classes;
        for (size_t i = before; i < world().created().size(); ++i)
            classes.push_back(world().created()[i].unit->classId);
        return classes;
    }
    // Every monster of the room leaves it for the next case.
    void ClearRoom() {
        // The park room is made once and reused; moving the monsters there keeps one case's
        // minions from counting in the next.
        if (park_ == nullptr) park_ = world().AddRoom(9, 20000, 20000);
        for (Unit* unit : world().UnitsIn(room_))
            if (unit->type == kUnitMonster) world().Place(unit, park_, 20001, 20001);
    }
    Room* park_ = nullptr;
};

TEST_F(Summoners, Row50SummonsByItsCountAndAlwaysRunsTheHost) {
    struct Case {
        int minions;
        uint32_t draw;
        bool summons;
    };
    // Summoning depends on both the minion count and the draw: none below 1 with 0 minions, draw
    // 97 passes and 98 fails at 11, 41 passes and 42 fails at 39, and at 40 or more nothing is
    // summoned.
    const Case cases[] = {
        {0, 99, true}, {11, 97, true}, {11, 98, false}, {39, 41, true}, {39, 42, false}, {40, 0, false}, {45, 0, false},
    };
    Unit* t = Target();
    for (const Case& c : cases) {
        Unit* boss = Boss(704);
        Minions(727, c.minions);
        ScriptUnitDraws(boss, {Mod(100, c.draw)});
        const size_t before = world().created().size();
        // The host runs after every turn of this row, whether a summon happened or not.
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride50, boss, Context(boss, t, 4));
        EXPECT_TRUE(turn.orders.empty());
        EXPECT_EQ(turn.hostRuns, Host(50)) << c.minions << " " << c.draw;
        const auto summoned = Summoned(before);
        ASSERT_EQ(summoned.size(), c.summons ? 1u : 0u) << c.minions << " " << c.draw;
        if (c.summons) {
            // The summoned class can be any of 725 to 730, and the new unit starts in mode 8.
            EXPECT_GE(summoned[0], 725);
            EXPECT_LE(summoned[0], 730);
            EXPECT_EQ(world().created().back().unit->mode, 8);
        }
        ClearRoom();
    }
    Unit* alone = Boss(704);
    // Without a target the turn does nothing but run the host.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride50, alone, Context(alone)).hostRuns, Host(50));   // no target
}

TEST_F(Summoners, Row51StopsAtFifteenOf712) {
    struct Case {
        int minions;
        uint32_t draw;
        bool summons;
    };
    // A draw below 30 summons one more class 712 until there are fifteen of them; at 15 the draw
    // no longer matters.
    const Case cases[] = {{0, 29, true}, {0, 30, false}, {14, 0, true}, {15, 0, false}};
    Unit* t = Target();
    for (const Case& c : cases) {
        Unit* boss = Boss(705);
        Minions(712, c.minions);
        // Twenty class 725 minions are added in every case and change no outcome.
        Minions(725, 20);   // other minions do not count
        ScriptUnitDraws(boss, {Mod(100, c.draw)});
        const size_t before = world().created().size();
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride51, boss, Context(boss, t)).hostRuns, Host(51));
        EXPECT_EQ(Summoned(before), c.summons ? std::vector<int32_t>{712} : std::vector<int32_t>{})
            << c.minions << " " << c.draw;
        if (c.summons) {
            // This row's summon starts in mode 1.
            EXPECT_EQ(world().created().back().unit->mode, 1);
        }
        ClearRoom();
    }
}

// ---- row 61 ----------------------------------------------------------------------------------------

class Row61 : public MonsterAiTurns {
protected:
    static constexpr int32_t kSkill = 150;
    static constexpr int32_t kState = 40;

    void SetUp() override {
        MonsterAiTurns::SetUp();
        owner = world().AddPlayer("Owner");
        world().Place(owner, room_, 5110, 5100);
        hireling = Monster(338, 5100, 5100);
        // Stat 12 is the value the level checks read; 20 clears the skill's required 18, and the
        // last case lowers it to 17.
        world().SetBaseStat(hireling, 12, 20);
        testing::SetMonsterOwner(hireling, owner);
        // The entry and record are allocated in the world and returned by the replaced lookups, so
        // a case can change their fields or null the pointers.
        entry = world().Allocate<HirelingEntry>(0x20);
        entry->hirelingId = 25;
        record = world().Allocate<HirelingRecord>(0x100);
        record->skill = kSkill;
        record->skillMode = 1;
        // The skill record ties skill 150 to state 40, the state that decides between preparing
        // and buffing.
        GetSkillRecord(kSkill)->auraState = kState;
        GetSkillRecord(kSkill)->requiredLevel = 18;
        world().GiveSkill(hireling, kSkill, 1);
        // The entry lookup always returns the current `entry`, so setting it to null makes the
        // lookup fail.
        entries = &MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off96570, [this](Unit*, int32_t) { return entry; });
        // The record lookup likewise returns the current `record`; `records` keeps its arguments
        // for the check at the end.
        records = &MRVN_STAND_IN(world(), D2COMMON_Ord11156, [this](int32_t, int32_t, int32_t) { return record; });
        // This call is replaced with one that does nothing.
        MRVN_STAND_IN(world(), D2COMMON_Ord10537, [](UnitSkill*, int32_t*, int32_t, int32_t, int32_t) {});
        world().game()->expansion = 1;
    }
    // Counts how often the hireling set skill 150 as its right skill, which is what preparing the
    // skill leaves in the log.
    int SkillsPrepared() {
        const auto& log = world().UnitLog(hireling);
        return static_cast<int>(std::count(log.begin(), log.end(), "SetRightSkill 150"));
    }
    Turn RunIt() { return Run(&MrvnEdge_MonsterAiOverride61, hireling, Context(hireling)); }

    Unit *owner = nullptr, *hireling = nullptr;
    HirelingEntry* entry = nullptr;
    HirelingRecord* record = nullptr;
    testing::StandIn *entries = nullptr, *records = nullptr;
};

TEST_F(Row61, AHirelingPreparesItsSkillOrBuffsOrLeavesItToTheHost) {
    struct Case {
        const char* what;
        int32_t hirelingId;
        uint8_t mode;
        int32_t level;
        bool hasState;
        OrderList orders;
        bool prepared, host;
    };
    // In mode 1 without the state the hireling prepares the skill and waits 10; with the state, or
    // in mode 0 for ids 25 and 27, it uses the skill with the mode as the order's last value; id
    // 26 in mode 0, or a level under 18, goes to the host.
    const Case cases[] = {
        {"ready to cast: prepares the skill", 26, 1, 20, false, {"SetAiDelay 10"}, true, false},
        {"has the state: buffs the owner", 25, 1, 20, true, {"UseSkill 150 none (0, 0) 1"}, false, false},
        {"mode 0: buffs", 27, 0, 20, false, {"UseSkill 150 none (0, 0) 0"}, false, false},
        {"mode 0, not a buffing hireling", 26, 0, 20, false, {}, false, true},
        {"too low for the skill", 29, 1, 17, false, {}, false, true},
    };
    for (const Case& c : cases) {
        entry->hirelingId = c.hirelingId;
        record->skillMode = c.mode;
        world().SetBaseStat(hireling, 12, c.level);
        world().SetState(hireling, kState, c.hasState);
        // The log grows across cases, so each case compares against the count taken before it.
        const int prepared = SkillsPrepared();
        const Turn turn = RunIt();
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_EQ(turn.hostRuns, c.host ? Host(61) : Runs{}) << c.what;
        EXPECT_EQ(SkillsPrepared() - prepared, c.prepared ? 1 : 0) << c.what;
    }
    // The entry lookup receives the owner and the hireling's unit id.
    EXPECT_EQ(entries->last(),
              (std::vector<uint32_t>{testing::ToWord(owner), static_cast<uint32_t>(hireling->unitId)}));
    // The last record lookup received 1 and the last case's id 29 and level 17.
    EXPECT_EQ(records->last(), (std::vector<uint32_t>{1, 29, 17}));
}

TEST_F(Row61, WithoutOwnerEntryOrRecordTheHostDecides) {
    // The originals are kept so each case can restore them before applying its one change.
    HirelingEntry* const entryKept = entry;
    HirelingRecord* const recordKept = record;
    MonsterAiControl* control = MonsterDataOf(hireling)->aiControl;
    Unit* boss = Monster(700);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each change removes one thing the turn needs: the entry, the hireling record, the skill
    // record, a state inside the table, or an owner who is a player present in the game.
    const Case cases[] = {
        {"no entry", [&] { entry = nullptr; }},
        {"no hireling record", [&] { record = nullptr; }},
        {"no skill record", [&] { record->skill = 999; }},
        {"a state outside the table", [&] { GetSkillRecord(kSkill)->auraState = 900; }},
        {"no owner", [&] { control->hasOwner = 0; }},
        {"an owner that is no player",
         [&] {
             control->ownerId = boss->unitId;
             control->ownerType = kUnitMonster;
         }},
        {"an owner not in the game", [&] { control->ownerId = 4242; }},
    };
    // Everything is restored first, including the owner, so each case tests only its own change.
    for (const Case& c : cases) {
        entry = entryKept;
        record = recordKept;
        record->skill = kSkill;
        GetSkillRecord(kSkill)->auraState = kState;
        testing::SetMonsterOwner(hireling, owner);
        c.change();
        const Turn turn = RunIt();
        EXPECT_TRUE(turn.orders.empty()) << c.what;
        EXPECT_EQ(turn.hostRuns, Host(61)) << c.what;
    }
    // No failing case ever prepared the skill.
    EXPECT_EQ(SkillsPrepared(), 0);
}

// ---- every row ---------------------------------------------------------------------------------

TEST_F(MonsterAiTurns, Row45AlwaysHandsOver) {
    Unit* m = Monster(1);
    SetWord<0x7E>(m, 9);
    // Even with word 0x7E set, a target and reach given, row 45 gives no order and leaves the
    // unit's log empty.
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride45, m, Context(m, Target(), 1, 1));
    EXPECT_TRUE(turn.orders.empty());
    EXPECT_EQ(turn.hostRuns, Host(45));
    EXPECT_TRUE(world().UnitLog(m).empty());
}

TEST_F(MonsterAiTurns, AMonsterWithoutAClassRecordGoesToTheHost) {
    Unit* m = Monster(1);
    // Clearing the class record must send each of the three rows straight to the host.
    MonsterDataOf(m)->classRecord = nullptr;
    for (MonsterAiFunction* function :
         {&MrvnEdge_MonsterAiOverride6, &MrvnEdge_MonsterAiOverride25, &MrvnEdge_MonsterAiOverride35}) {
        // Only the count is checked: exactly one host run per function.
        EXPECT_EQ(Run(function, m, Context(m)).hostRuns.size(), 1u);
    }
}

TEST_F(MonsterAiTurns, TurnsAllocateNothing) {
    Unit* t = Target();
    Unit* six = Monster(40);
    SetWord<0x84>(six, 1);
    // Life 0 keeps row 6 rolling drops, through a replaced drop call that does nothing.
    SetLife(six, 0);
    MRVN_STAND_IN(world(), D2GAME_Off75680, [](GameInstance*, Unit*, int32_t, MonsterDropRequest*) {});
    Unit* cycle = Monster(894);
    SetWord<0x5C>(cycle, 3);
    SetWord<0x5E>(cycle, 5);
    Unit* boss = Monster(704);
    world().game()->difficulty = 2;
    // The boss gets difficulty 2 and a distance of 8, so the row 50 turns have their own setup.
    Record(boss)->aiDistances[2] = 8;
    // Contexts are built before the counted scope so that only the turns themselves are measured.
    MonsterAiContext* sixContext = Context(six, t, 3);
    MonsterAiContext* cycleContext = Context(cycle, t);
    MonsterAiContext* bossContext = Context(boss, t);
    auto turns = [&] {
        for (int i = 0; i < 6; ++i) {
            MonsterAiOverride6(world().game(), six, sixContext);
            MonsterAiOverride35(world().game(), cycle, cycleContext);
            MonsterAiOverride50(world().game(), boss, bossContext);
            MonsterAiOverride45(world().game(), boss, bossContext);
        }
    };
    // Twelve rolls of 99 are queued for each pass of six rounds.
    ScriptRolls(std::vector<int32_t>(12, 99));
    turns();   // thunks bind on their first call
    // The warm-up's calls and host runs are cleared so the counts below cover only the measured
    // pass.
    world().ClearCalls();
    hostRuns_.clear();
    ScriptRolls(std::vector<int32_t>(12, 99));
    {
        // Every allocation made while the scope is open is counted, and the measured pass must
        // make none.
        testing::AllocationScope scope;
        turns();
        EXPECT_EQ(scope.count(), 0u);
    }
    // Both handing-over rows ran their host after every one of the six rounds.
    EXPECT_EQ(std::count(hostRuns_.begin(), hostRuns_.end(), "row 50 after 0"), 6);
    EXPECT_EQ(std::count(hostRuns_.begin(), hostRuns_.end(), "row 45 after 0"), 6);
    // The resistance cycle and row 6 must still have given orders during the measured pass, so the
    // zero count comes from turns that did real work.
    EXPECT_GE(world().Orders(cycle).size(), 4u);
    EXPECT_GE(world().Orders(six).size(), 6u);
}

}   // namespace
}   // namespace mrvn
