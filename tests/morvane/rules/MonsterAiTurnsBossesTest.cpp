// The turn functions of rows 71 to 141 for bosses, guardians and event
// monsters, branch by branch, with scripted draws and records: the order each
// gives, the stats and control fields it writes, and whether the row's host
// function ran after it.
#include <algorithm>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StatIds.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn {
namespace {

using testing::DrawTest;
using testing::Mod;
using testing::World;

using testing::OrderList;
using testing::Runs;

// Passes any draw, for draws whose value a case does not depend on.
const DrawTest kAny = [](uint32_t) { return true; };

class BossTurns : public testing::MonsterAiTest {
protected:
    // A monster with the slot skills whose third delay, 9, is what the walk orders below are
    // followed by.
    Unit* Boss(int32_t classId, int32_t x = 5100, int32_t y = 5100) {
        Unit* m = Monster(classId, x, y);
        SetSkills(m);
        Record(m)->aiDelays[2] = 9;
        return m;
    }
    static std::string Walk(const Unit* t) { return "MoveTo 2 (0, 0) " + World::Who(t) + " 1 0"; }
    static std::string Act(const Unit* t) { return "Request 4 " + World::Who(t) + " 100"; }
};

// ---- row 71 ------------------------------------------------------------------------------------------

TEST_F(BossTurns, Row71FlagChanceAndCount) {
    // The idle rows expect Idle 8, the second of the delays 7 and 8 set for each case.
    world().game()->difficulty = 1;
    Unit* t = Target();
    const std::string point = "UseSkill 100 none (5103, 5097) 10";   // skill 0 at (+3, -3)
    struct Case {
        const char* what;
        int32_t classId;
        int32_t flag, chance, count;
        bool blocked;
        std::vector<DrawTest> draws;   // rand: x and y offsets (mod 16), then r (mod 100)
        OrderList orders;
        int32_t flagAfter, chanceAfter, countAfter;
    };
    // The x and y draws give offsets by taking 8 off, 11 to +3 and 5 to -3, hence (5103, 5097);
    // with r 40 or 50 and under six casts the chance grows by 4, while a draw below the chance
    // casts skill 2, sets the flag, clears the chance and adds one cast.
    const Case cases[] = {
        {"flag: skill 0 at a free point, nothing drawn after",
         1064,
         1,
         30,
         2,
         false,
         {Mod(16, 11), Mod(16, 5)},
         {point},
         0,
         30,
         2},
        {"flag, no free point: on to r, the chance grows",
         1064,
         1,
         0,
         2,
         true,
         {kAny, kAny, Mod(100, 50)},
         {Skill(1, t)},
         0,
         4,
         2},
        {"r below the chance: skill 2 and the flag", 1064, 0, 40, 2, false, {Mod(100, 39)}, {Skill(2, t)}, 1, 0, 3},
        {"r at the chance", 1064, 0, 40, 2, false, {Mod(100, 40)}, {Skill(1, t)}, 0, 44, 2},
        {"six casts made: no more, no growth", 1064, 0, 40, 6, false, {Mod(100, 10)}, {Skill(1, t)}, 0, 40, 6},
        {"class 1065 never casts skill 2", 1065, 0, 40, 0, false, {Mod(100, 10)}, {Skill(1, t)}, 0, 40, 0},
        {"r 80: skill 0 at a free point",
         1064,
         0,
         0,
         5,
         false,
         {Mod(100, 80), Mod(16, 11), Mod(16, 5)},
         {point},
         0,
         1,
         5},
        {"r 94, no free point: idle by difficulty", 1064, 0, 0, 5, true, {Mod(100, 94)}, {"Idle 8"}, 0, 1, 5},
        {"r 95: idle", 1065, 0, 0, 5, false, {Mod(100, 95)}, {"Idle 8"}, 0, 0, 5},
    };
    for (const Case& c : cases) {
        Unit* m = Boss(c.classId);
        Record(m)->aiDelays[0] = 7;
        Record(m)->aiDelays[1] = 8;
        MonsterAiControl* control = MonsterDataOf(m)->aiControl;
        control->state14 = c.flag;
        control->state18 = c.chance;
        control->state1C = c.count;
        // Blocking the whole room leaves no free point for the skill 0 cast.
        world().SetCollision(room_, 5000, 5000, c.blocked ? 0x1 : 0, 200, 200);
        ScriptRand(c.draws);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride71, m, Context(m, t));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        EXPECT_EQ(control->state14, c.flagAfter) << c.what;
        EXPECT_EQ(control->state18, c.chanceAfter) << c.what;
        EXPECT_EQ(control->state1C, c.countAfter) << c.what;
    }
    // Class 1063, and class 1064 with no target, are handed to row 71's host function.
    Unit* other = Boss(1063);
    Unit* alone = Boss(1064);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride71, other, Context(other, t)).hostRuns, Host(71));
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride71, alone, Context(alone)).hostRuns, Host(71));   // no target
}

// ---- row 89 ------------------------------------------------------------------------------------------

TEST_F(BossTurns, Row89TwoCounters) {
    Unit* t = Target();
    struct Case {
        int32_t first, second;
        OrderList orders;
        bool host;
        int32_t firstAfter, secondAfter;
    };
    // Word 0x7E (5) reloads a first counter at or below 0 with skill 1; a positive first with the
    // second at or below 0 casts skill 2, drops the first by one and reloads the second from word
    // 0x84 (7); with both positive each drops by one and the host acts, 2 and 3 becoming 1 and 2.
    const Case cases[] = {
        {0, 0, {Skill(1, t)}, false, 5, 0},
        {-3, 2, {Skill(1, t)}, false, 5, 2},
        {2, 0, {Skill(2, t)}, false, 1, 7},
        {1, -1, {Skill(2, t)}, false, 0, 7},
        {2, 3, {}, true, 1, 2},
    };
    for (const Case& c : cases) {
        Unit* m = Boss(300);
        SetWord<0x7E>(m, 5);
        SetWord<0x84>(m, 7);
        world().SetBaseStat(m, kStatAiCounter, c.first);
        world().SetBaseStat(m, kStatAiPhase, c.second);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride89, m, Context(m, t));
        EXPECT_EQ(turn.orders, c.orders) << c.first << " " << c.second;
        EXPECT_EQ(turn.hostRuns, c.host ? Host(89) : Runs{}) << c.first << " " << c.second;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.firstAfter) << c.first << " " << c.second;
        EXPECT_EQ(Stat(m, kStatAiPhase), c.secondAfter) << c.first << " " << c.second;
    }
    Unit* plain = Boss(301);   // class records are per class: a class without +0x7E
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride89, plain, Context(plain, t)).hostRuns, Host(89));
    EXPECT_TRUE(world().UnitLog(plain).empty());
}

// ---- row 93 ------------------------------------------------------------------------------------------

TEST_F(BossTurns, Row93FollowsItsPartnersLife) {
    // Map type 43 is set for these cases; at the end 42 sends the same class to the host function.
    world().game()->mapType = 43;
    Unit* partner = Monster(934, 5150, 5150);
    struct Case {
        const char* what;
        int32_t partnerLife;   // -1: no partner near
        OrderList orders;
        bool host;
    };
    // Partner life thresholds as set here: 15 or less leaves, 16 to 90 hands over to the host, 91
    // idles just as with no partner.
    const Case cases[] = {
        {"no partner", -1, {"Idle 25"}, false},    {"partner nearly dead: leaves", 15, {"Request 0 none"}, false},
        {"partner at 16", 16, {}, true},           {"partner at 90", 90, {}, true},
        {"partner at 91", 91, {"Idle 25"}, false},
    };
    // The partner is moved into this far room for the no-partner case and back otherwise.
    Room* far = world().AddRoom(9, 30000, 30000);
    for (const Case& c : cases) {
        Unit* m = Boss(966);
        if (c.partnerLife < 0)
            world().Place(partner, far, 30010, 30010);
        else
            world().Place(partner, room_, 5150, 5150);
        // Clamping keeps the -1 meaning no partner from becoming a negative life.
        SetLife(partner, std::max(c.partnerLife, 0));
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride93, m, Context(m, Target()));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_EQ(turn.hostRuns, c.host ? Host(93) : Runs{}) << c.what;
        // Only the leave order comes with the removal flag.
        EXPECT_EQ((m->flags & kUnitFlagRemovalRequested) != 0, c.orders == OrderList{"Request 0 none"}) << c.what;
    }
    world().game()->mapType = 42;
    Unit* elsewhere = Boss(966);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride93, elsewhere, Context(elsewhere)).hostRuns, Host(93));
    world().game()->mapType = 43;
    Unit* other = Boss(965);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride93, other, Context(other)).hostRuns, Host(93));
}

// ---- row 114 -----------------------------------------------------------------------------------------

// The chain: stat 446 below 1 resets it; else r < 20 without state 14 casts
// on itself; r <= 59 tries range, the close point and reach in turn; every
// case none of them serves acts on the target in reach, or walks.
TEST_F(BossTurns, Row114Chain) {
    Unit* t = Target(5120, 5110);
    struct Case {
        const char* what;
        int32_t counter;
        uint32_t r;
        bool state14;
        int32_t distance, reach;
        std::vector<std::string> orders;   // "self" stands for skill 2 on the monster
        int32_t counterAfter;
    };
    const std::string close = "UseSkill 101 none (5120, 5110) 11";
    // Counter 5 drops to 4 on every turn past the reset, the reset giving 22 for r 37 and 24 for r
    // 99; distance 9 counts as close while 10 does not, as the r 29 rows show.
    const Case cases[] = {
        {"counter out: reset by r", 0, 37, false, 5, 1, {Skill(0, t)}, 22},
        {"counter below 0: reset by r", -4, 99, true, 5, 1, {Skill(0, t)}, 24},
        {"r 19 without state 14: on itself", 5, 19, false, 30, 1, {"self"}, 4},
        {"r 19 with state 14, far", 5, 19, true, 16, 0, {Skill(3, t)}, 4},
        {"r 19 with state 14, close", 5, 19, true, 9, 0, {"SetAiDelay 30", close}, 4},
        {"r 20, far", 5, 20, false, 16, 1, {Skill(3, t)}, 4},
        {"r 29, close", 5, 29, false, 9, 1, {"SetAiDelay 30", close}, 4},
        {"r 29 at 10, in reach", 5, 29, false, 10, 1, {Skill(4, t)}, 4},
        {"r 30, close, in reach", 5, 30, false, 9, 1, {Skill(4, t)}, 4},
        {"r 59 at 15, in reach", 5, 59, false, 15, 1, {Skill(4, t)}, 4},
        {"r 59 at 15, out of reach: walks", 5, 59, false, 15, 0, {Walk(t), "SetAiDelay 9"}, 4},
        {"r 60, far, in reach: the host acts", 5, 60, false, 16, 1, {Act(t)}, 4},
        {"r 99, out of reach: walks", 5, 99, true, 3, 0, {Walk(t), "SetAiDelay 9"}, 4},
    };
    for (const Case& c : cases) {
        Unit* m = Boss(998);
        std::vector<std::string> expected = c.orders;
        // The monster only exists inside the loop, so its own cast is swapped in here.
        for (std::string& order : expected)
            if (order == "self") order = "UseSkill 102 " + World::Who(m) + " (0, 0) 12";
        world().SetBaseStat(m, kStatAiCounter, c.counter);
        world().SetState(m, 14, c.state14);
        // r comes from the monster's own draw sequence, not the global rand row 71 uses.
        ScriptUnitDraws(m, {Mod(100, c.r)});
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride114, m, Context(m, t, c.distance, c.reach));
        EXPECT_EQ(turn.orders, expected) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.counterAfter) << c.what;
    }
    // No target, or class 999, hands the turn to row 114's host function.
    Unit* alone = Boss(998);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride114, alone, Context(alone)).hostRuns, Host(114));
    Unit* other = Boss(999);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride114, other, Context(other, t)).hostRuns, Host(114));
}

// ---- row 115 -----------------------------------------------------------------------------------------

TEST_F(BossTurns, Row115) {
    Unit* t = Target();
    struct Case {
        const char* what;
        int32_t a, b;
        uint32_t r;
        int32_t distance, reach;
        OrderList orders;
        int32_t aAfter, bAfter;
    };
    // With a at or below 0 and r under 50 both counters are set afresh (6 and 50 for r 47, 4 and
    // 30 for r 48); r below b casts skill 3 and clears b, else b loses 10 and 14 runs out to 0; a
    // drops by one on the other rows.
    const Case cases[] = {
        {"a out, r below 50: both counters set", 0, 0, 47, 5, 1, {Skill(1, t)}, 6, 50},
        {"a out, r 48", 0, 9, 48, 5, 1, {Skill(1, t)}, 4, 30},
        {"a out, r 50: on to the rest", 0, 0, 50, 20, 0, {Walk(t), "SetAiDelay 9"}, 0, 0},
        {"r below b: skill 3, b cleared", 3, 30, 20, 5, 1, {Skill(3, t)}, 2, 0},
        {"r at b: b less 10, then in reach", 3, 30, 30, 20, 1, {Act(t)}, 2, 20},
        {"b 14 runs out", 3, 14, 40, 20, 0, {Skill(0, t)}, 2, 0},
        {"r 29 within 15: skill 2", 3, 0, 29, 14, 1, {Skill(2, t)}, 2, 0},
        {"r 29 at 15, out of reach: skill 0", 3, 0, 29, 15, 0, {Skill(0, t)}, 2, 0},
        {"r 59 in reach", 1, 0, 59, 20, 1, {Act(t)}, 0, 0},
        {"r 55 out of reach: walks", 1, 0, 55, 20, 0, {Walk(t), "SetAiDelay 9"}, 0, 0},
    };
    for (const Case& c : cases) {
        Unit* m = Boss(1000);
        world().SetBaseStat(m, kStatAiCounter, c.a);
        world().SetBaseStat(m, kStatAiPhase, c.b);
        ScriptUnitDraws(m, {Mod(100, c.r)});
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride115, m, Context(m, t, c.distance, c.reach));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.aAfter) << c.what;
        EXPECT_EQ(Stat(m, kStatAiPhase), c.bAfter) << c.what;
    }
    Unit* alone = Boss(1000);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride115, alone, Context(alone)).hostRuns, Host(115));
}

// ---- row 120 -----------------------------------------------------------------------------------------

TEST_F(BossTurns, Row120) {
    Unit* t = Target();
    struct Case {
        bool state145;
        uint32_t r;
        int32_t distance;
        OrderList orders;
    };
    // Without state 145 the turn casts skill 0; with it, r and distance choose skill 1 or 2, and r
    // 70 at distance 40 gives an OffF29B0 order.
    const Case cases[] = {
        {false, 80, 30, {Skill(0, t)}}, {true, 59, 16, {Skill(1, t)}}, {true, 60, 16, {Skill(2, t)}},
        {true, 29, 0, {Skill(1, t)}},   {true, 30, 15, {Skill(2, t)}}, {true, 69, 40, {Skill(2, t)}},
        {true, 70, 40, {"OffF29B0 5"}},
    };
    for (const Case& c : cases) {
        Unit* m = Boss(1105);
        world().SetState(m, 145, c.state145);
        ScriptUnitDraws(m, {Mod(100, c.r)});
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride120, m, Context(m, t, c.distance));
        EXPECT_EQ(turn.orders, c.orders) << c.r << " " << c.distance;
        EXPECT_TRUE(turn.hostRuns.empty());
    }
    // Class 1112 gives no order and no host run, with a target, without one, or with a null
    // context.
    Unit* still = Boss(1112);
    for (MonsterAiContext* context :
         {Context(still, t, 1, 1), Context(still), static_cast<MonsterAiContext*>(nullptr)}) {
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride120, still, context);
        EXPECT_TRUE(turn.orders.empty());
        EXPECT_TRUE(turn.hostRuns.empty());
    }
    Unit* alone = Boss(1105);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride120, alone, Context(alone)).hostRuns, Host(120));
}

// ---- row 135 -----------------------------------------------------------------------------------------

TEST_F(BossTurns, Row135StopsAtTwentyOf731And732AndAlwaysRunsTheHost) {
    struct Case {
        int of731, of732;
        uint32_t draw;
        bool summons;
    };
    // A minion is made only when the draw is below 20 and classes 731 and 732 nearby number under
    // 20 together: 19 summons, 20 does not, and 10 plus 9 summons while 10 plus 10 does not.
    const Case cases[] = {{0, 0, 19, true}, {0, 0, 20, false}, {10, 9, 0, true}, {10, 10, 0, false}, {0, 25, 0, false}};
    Room* park = world().AddRoom(9, 20000, 20000);
    Unit* t = Target();
    for (const Case& c : cases) {
        Unit* m = Boss(709);
        world().game()->difficulty = 2;
        Record(m)->aiDistances[2] = 10;
        std::vector<Unit*> minions;
        for (int i = 0; i < c.of731 + c.of732; ++i) {
            minions.push_back(world().AddMonster(i < c.of731 ? 731 : 732));
            world().Place(minions.back(), room_, 5010 + i, 5010);
        }
        for (int i = 0; i < 30; ++i) world().Place(world().AddMonster(712), room_, 5010 + i, 5020);   // not counted
        ScriptUnitDraws(m, {Mod(100, c.draw)});
        const size_t before = world().created().size();
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride135, m, Context(m, t)).hostRuns, Host(135));
        // ASSERT ends the case before created().back() is read when nothing was made.
        ASSERT_EQ(world().created().size() - before, c.summons ? 1u : 0u) << c.of731 << " " << c.of732 << " " << c.draw;
        if (c.summons) {
            const Unit* made = world().created().back().unit;
            EXPECT_TRUE(made->classId == 731 || made->classId == 732);
            EXPECT_EQ(made->mode, 1);
        }
        // Every monster in the room, the boss included, goes to the park so the next case counts
        // only its own minions.
        for (Unit* unit : world().UnitsIn(room_))
            if (unit->type == kUnitMonster) world().Place(unit, park, 20001, 20001);
    }
}

// ---- row 141 -----------------------------------------------------------------------------------------

class Row141 : public BossTurns {
protected:
    void SetUp() override {
        BossTurns::SetUp();
        safeRoom = world().AddRoom(2, 18200, 13700, 200, 200);
        world().game()->specialAreaStage = 1;   // the safe point (18284, 13759)
    }
    // A monster in the safe room at the given life percent; life sits in stat 6 as percent times
    // 256, the unit the heal is checked in.
    Unit* Healable(int32_t classId, int32_t lifePercent) {
        Unit* unit = world().AddMonster(classId);
        world().Place(unit, safeRoom, 18300, 13800);
        SetLife(unit, lifePercent);
        return unit;
    }
    Room* safeRoom = nullptr;
};

TEST_F(Row141, Class938MovesOncePerTurnThenHealsAndLeavesOnce) {
    // Starts 6 east of the safe point, squared distance 36, so it has to walk there.
    Unit* m = Boss(938, 18290, 13759);
    // Word 0x5A is the heal in percent: 20 takes the living boss from 50 to 70.
    SetWord<0x5A>(m, 20);
    Unit* dead = Healable(934, 10);
    dead->mode = kMonsterModeDead;
    Unit* pathless = Healable(936, 10);
    pathless->path = nullptr;
    Healable(935, 10);
    Unit* boss = Healable(936, 50);
    const OrderList oneMove = {"MoveTo 2 (18284, 13759) none 1 4"};
    // Three turns at the same spot each give one MoveTo and no heal.
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride141, m, Context(m)).orders, oneMove) << turn;
    }
    EXPECT_EQ(world().StatOf(boss, 6), 50 * 256);

    world().Place(m, safeRoom, 18286, 13758);   // squared distance 5
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride141, m, Context(m)).orders, oneMove);
    world().Place(m, safeRoom, 18286, 13759);   // 4: arrived
    Turn turn = Run(&MrvnEdge_MonsterAiOverride141, m, Context(m));
    EXPECT_EQ(turn.orders, OrderList{"Request 0 none"});
    EXPECT_TRUE(turn.hostRuns.empty());
    // Only the living unit with a path is healed; the dead one and the pathless one keep 10
    // percent.
    EXPECT_EQ(world().StatOf(boss, 6), 50 * 256 + 20 * 256);
    EXPECT_EQ(world().StatOf(dead, 6), 10 * 256);
    EXPECT_EQ(world().StatOf(pathless, 6), 10 * 256);
    const auto& log = world().UnitLog(boss);
    // The healed unit is refreshed exactly once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "RefreshUnit"), 1);

    turn = Run(&MrvnEdge_MonsterAiOverride141, m, Context(m));   // asked to leave already
    EXPECT_TRUE(turn.orders.empty());
    // No second heal: life stays at 70.
    EXPECT_EQ(world().StatOf(boss, 6), 70 * 256);
}

TEST_F(Row141, Class938HealsUpToTheMaximumAndLeavesWithoutABoss) {
    Unit* m = Boss(938, 18284, 13759);
    SetWord<0x5A>(m, 20);
    Unit* boss = Healable(934, 95);
    // 95 plus 20 is held at the maximum of 100.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride141, m, Context(m)).orders, OrderList{"Request 0 none"});
    EXPECT_EQ(world().StatOf(boss, 6), 100 * 256);

    // With the only healable unit dead and far away, a new healer leaves without healing anything.
    world().Place(boss, world().AddRoom(3, 40000, 40000), 40001, 40001);
    boss->mode = kMonsterModeDead;
    Unit* lone = Boss(938, 18284, 13759);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride141, lone, Context(lone)).orders, OrderList{"Request 0 none"});
    EXPECT_EQ(world().StatOf(boss, 6), 100 * 256);
}

TEST_F(Row141, Class996ByLifeAndRolls) {
    Unit* t = Target();
    struct Case {
        const char* what;
        int32_t life, counter;
        bool target;
        int32_t reach, distance;
        std::vector<int32_t> rolls;
        OrderList orders;
        int32_t counterAfter;
    };
    // Life 75 is hurt and 76 healthy; while hurt the counter counts up each turn, and being in
    // reach at counter 3 casts skill 3 and sets it to 10; distance 35 walks, at 34 a roll of 30 or
    // less gives skill 0, 31 to 50 skill 1, 51 walks.
    const Case cases[] = {
        {"hurt, first turn: skill 2", 75, 0, true, 0, 5, {}, {Skill(2, t)}, 1},
        {"hurt, charging out of reach", 75, 3, true, 0, 5, {}, {Walk(t)}, 4},
        {"hurt, charging without a target", 50, 9, false, 1, 5, {}, {Walk(nullptr)}, 10},
        {"hurt, charging in reach: skill 3", 75, 3, true, 1, 5, {}, {Skill(3, t), "SetAiDelay 9"}, 10},
        {"hurt, charge over: far", 75, 10, true, 1, 35, {}, {Walk(t)}, 10},
        {"healthy, far", 76, 0, true, 1, 35, {}, {Walk(t)}, 0},
        {"roll 30: skill 0", 76, 0, true, 1, 34, {30}, {Skill(0, t)}, 0},
        {"roll 31: skill 1", 76, 0, true, 1, 34, {31}, {Skill(1, t)}, 0},
        {"roll 50: skill 1", 100, 12, true, 0, 0, {50}, {Skill(1, t)}, 12},
        {"roll 51: walks", 100, 0, true, 1, 0, {51}, {Walk(t)}, 0},
    };
    for (const Case& c : cases) {
        Unit* m = Boss(996);
        SetWord<0x78>(m, 30);
        SetWord<0x7E>(m, 20);
        SetLife(m, c.life);
        world().SetBaseStat(m, kStatAiCounter, c.counter);
        // Each case scripts exactly the rolls it uses, and RollsUsedUp then checks none was left
        // over.
        ScriptRolls(c.rolls);
        const Turn turn =
            Run(&MrvnEdge_MonsterAiOverride141, m, Context(m, c.target ? t : nullptr, c.distance, c.reach));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.counterAfter) << c.what;
        EXPECT_TRUE(RollsUsedUp()) << c.what;
    }
}

TEST_F(Row141, ClassesWithWord72RageOnceHurt) {
    Unit* t = Target();
    struct Case {
        const char* what;
        int32_t life, counter;
        bool target;
        int32_t reach;
        std::vector<int32_t> rolls;
        OrderList orders;
        int32_t counterAfter, stat69After;
    };
    // Word 0x72 turns the rage on; the rage gives a 36 delay and skill 3, reloads the counter to
    // 12 from word 0x84 and leaves -200 in stat 69.
    const Case cases[] = {
        {"hurt, counter out: the rage", 75, 0, true, 1, {}, {"SetAiDelay 36", Skill(3, t)}, 12, -200},
        {"hurt, counting: roll 41 gives skill 0", 75, 5, true, 1, {41}, {Skill(0, t), "SetAiDelay 9"}, 4, 0},
        {"healthy: roll 40 gives skill 1", 80, 5, true, 1, {40}, {Skill(1, t), "SetAiDelay 9"}, 5, 0},
        {"out of reach: walks", 80, 5, true, 0, {}, {Walk(t)}, 5, 0},
        {"hurt, no target: walks", 10, 2, false, 1, {}, {Walk(nullptr)}, 1, 0},
    };
    for (const Case& c : cases) {
        Unit* m = Boss(800);
        SetWord<0x72>(m, 1);
        SetWord<0x78>(m, 40);
        SetWord<0x84>(m, 12);
        SetLife(m, c.life);
        world().SetBaseStat(m, kStatAiCounter, c.counter);
        world().SetBaseStat(m, 69, 7);
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride141, m, Context(m, c.target ? t : nullptr, 5, c.reach));
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.counterAfter) << c.what;
        EXPECT_EQ(Stat(m, 69), c.stat69After) << c.what;
        EXPECT_TRUE(RollsUsedUp()) << c.what;
    }
    // Class 801, without word 0x72, goes to the host function and writes nothing to its unit log.
    Unit* plain = Boss(801);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride141, plain, Context(plain, t, 5, 1)).hostRuns, Host(141));
    EXPECT_TRUE(world().UnitLog(plain).empty());
}

// ---- a turn on the heap ------------------------------------------------------------------------------

TEST_F(BossTurns, TurnsAllocateNothing) {
    // Four bosses covering the free-point search, row 114's chain, the summon count and the rage
    // branch; their contexts are made before the scope opens.
    Unit* t = Target();
    Unit* caster = Boss(1064);
    MonsterAiContext* casterContext = Context(caster, t, 5, 1);
    Unit* brute = Boss(998);
    MonsterAiContext* bruteContext = Context(brute, t, 12, 0);
    Unit* summoner = Boss(709);
    world().game()->difficulty = 2;
    Record(summoner)->aiDistances[2] = 10;
    MonsterAiContext* summonerContext = Context(summoner, t);
    Unit* rager = Boss(800);
    SetWord<0x72>(rager, 1);
    SetLife(rager, 50);
    MonsterAiContext* ragerContext = Context(rager, t, 5, 1);
    auto turns = [&] {
        for (int i = 0; i < 6; ++i) {
            MonsterAiControl* control = MonsterDataOf(caster)->aiControl;
            control->state14 = i % 2;   // the free-point search every other turn
            MonsterAiOverride71(world().game(), caster, casterContext);
            MonsterAiOverride114(world().game(), brute, bruteContext);
            MonsterAiOverride135(world().game(), summoner, summonerContext);
            MonsterAiOverride141(world().game(), rager, ragerContext);
        }
    };
    // Rolls for the rager's turns, scripted afresh before each of the two runs.
    ScriptRolls(std::vector<int32_t>(6, 99));
    turns();   // thunks bind on their first call
    world().ClearCalls();
    hostRuns_.clear();
    const size_t casterOrders = Orders(caster).size();
    ScriptRolls(std::vector<int32_t>(6, 99));
    {
        testing::AllocationScope scope;
        turns();
        EXPECT_EQ(scope.count(), 0u);
    }
    // ordersBefore_ is set only by Run, which this test never calls, so after 0 means the summoner
    // had no orders at all when its host function ran, once per turn.
    EXPECT_EQ(std::count(hostRuns_.begin(), hostRuns_.end(), "row 135 after 0"), 6);
    // The caster gives exactly one order per turn.
    EXPECT_EQ(Orders(caster).size() - casterOrders, 6u);
    // The brute gives at least one order per turn.
    EXPECT_GE(world().Orders(brute).size(), 6u);
}

}   // namespace
}   // namespace mrvn
