// The scripted encounters of rows 87 and 99 with scripted rolls and draws:
// the retreating guardian's heal, phases, retreat countdown, invulnerability
// and roll modifiers; the burrowing minions with and without their guardian;
// the minions of guardian 789; the wave monster's waves and last steps.
#include <climits>
#include <set>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/shared/HeaderTables.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn {
namespace {

using testing::DrawTest;
using testing::Mod;
using testing::OrderList;
using testing::World;

const DrawTest kAny = [](uint32_t) { return true; };
constexpr int32_t kInvulnerable = 8;   // the state SetMonsterInvulnerable puts on
constexpr int32_t kRetreatX = 15129, kRetreatY = 6548;

// ---- row 87 ------------------------------------------------------------------------------------

class RetreatingGuardian : public testing::MonsterAiTest {
protected:
    void SetUp() override {
        MonsterAiTest::SetUp();
        world().MakeLevelRecords(200);   // the wave monster finds its room by level
        area_ = world().AddRoom(50, 15000, 6400, 300, 300);
    }
    void TearDown() override {
        for (int32_t seed : seeds_) gRememberedPlayerCount.erase(seed);
        MonsterAiTest::TearDown();
    }
    // At (15129, 6598) with skills 100 + k (modes 10 + k), delay byte 40 (48
    // frames without a party bonus), a countdown of 5 at +0x72, 7 a turn at
    // +0x78 and an idle bar of 50 at +0x7E; full life, phase 1.
    Unit* Guardian(int32_t x = kRetreatX, int32_t y = kRetreatY + 50) {
        Unit* m = Monster(880);
        world().Place(m, area_, x, y);
        SetSkills(m);
        Record(m)->aiDelays[2] = 40;
        SetWord<0x66>(m, 10);
        SetWord<0x72>(m, 5);
        SetWord<0x78>(m, 7);
        SetWord<0x7E>(m, 50);
        SetLife(m, 100);
        world().SetBaseStat(m, kStatAiPhase, 1);
        m->initialSeed = 0x70000 + static_cast<int32_t>(seeds_.size());
        seeds_.push_back(m->initialSeed);
        return m;
    }
    Unit* Player(int32_t x, int32_t y) {
        Unit* p = world().AddPlayer("P");
        world().Place(p, area_, x, y);
        return p;
    }
    MonsterAiControl* Control(Unit* m) { return MonsterDataOf(m)->aiControl; }
    std::string SkillAt(int slot, int32_t x, int32_t y) {
        return "UseSkill " + std::to_string(100 + slot) + " none (" + std::to_string(x) + ", " + std::to_string(y) +
               ") " + std::to_string(10 + slot);
    }
    OrderList RetreatOrders() { return {SkillAt(6, kRetreatX, kRetreatY), "SetAiDelay 50"}; }

    Room* area_ = nullptr;
    std::vector<int32_t> seeds_;
};

TEST_F(RetreatingGuardian, AClassWithoutItsWordGoesToTheHostAndAGuardianWithoutAPathDoesNothing) {
    Unit* m = Guardian();
    SetWord<0x66>(m, 0);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride87, m, Context(m, Player(kRetreatX, kRetreatY))).hostRuns, Host(87));
    EXPECT_EQ(world().game()->guardian, nullptr);

    Unit* g = Guardian();
    g->path = nullptr;
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride87, g, Context(g));
    EXPECT_EQ(world().game()->guardian, g);   // the slot is taken first
    EXPECT_TRUE(turn.orders.empty());
    EXPECT_TRUE(turn.hostRuns.empty());
    EXPECT_EQ(gRememberedPlayerCount.count(g->initialSeed), 0u);
}

TEST_F(RetreatingGuardian, WithoutATargetOrPlayersTheHostActsAndTheGuardianTurnsInvulnerable) {
    Unit* m = Guardian();
    gRememberedPlayerCount[m->initialSeed] = 2;
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride87, m, Context(m));
    EXPECT_EQ(turn.hostRuns, Host(87));
    EXPECT_TRUE(turn.orders.empty());
    EXPECT_TRUE(world().HasState(m, kInvulnerable));
    EXPECT_EQ(gRememberedPlayerCount[m->initialSeed], 2);   // nobody counted: the count is kept
    EXPECT_EQ(Stat(m, 6), 100 * 256);                       // and nobody left
}

// The heal of a fifth of maximum life (taken as 20 x (maximum / 100)) when
// fewer players are counted than on the guardian's last turn.
TEST_F(RetreatingGuardian, HealsWhenPlayersLeaveAndRemembersTheCount) {
    struct Case {
        const char* what;
        int32_t remembered;   // -1: not remembered yet
        int32_t placed, unplaced;
        int32_t life, expectedLife, expectedCount;
    } cases[] = {
        {"a player left", 2, 1, 0, 1000, 1380, 1},
        {"two left", 3, 1, 0, 1000, 1380, 1},
        {"the same count", 1, 1, 0, 1000, 1000, 1},
        {"more players", 1, 2, 0, 1000, 1000, 2},
        {"the first turn", -1, 1, 0, 1000, 1000, 1},
        {"the heal stops at maximum", 3, 1, 0, 1900, 1990, 1},
        {"a player without a path still counts", 2, 1, 1, 1000, 1000, 2},
    };
    int32_t level = 60;
    for (const Case& c : cases) {
        area_ = world().AddRoom(level++, 15000, 6400, 300, 300);   // its own players only
        Unit* m = Guardian();
        world().SetBaseStat(m, 7, 1990);
        world().SetBaseStat(m, 6, c.life);
        world().SetBaseStat(m, kStatAiPhase, 0);   // the first phase: idle 50 and stop
        if (c.remembered >= 0) gRememberedPlayerCount[m->initialSeed] = c.remembered;
        Unit* first = nullptr;
        for (int i = 0; i < c.placed; ++i) first = Player(kRetreatX + i, kRetreatY);
        for (int i = 0; i < c.unplaced; ++i) world().AddPlayer("Away")->path = nullptr;
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride87, m, Context(m, first));
        EXPECT_EQ(Stat(m, 6), c.expectedLife) << c.what;
        EXPECT_EQ(gRememberedPlayerCount[m->initialSeed], c.expectedCount) << c.what;
        EXPECT_EQ(turn.orders, (OrderList{"Idle 50"})) << c.what;
        EXPECT_EQ(Stat(m, kStatAiPhase), 1) << c.what;
    }
}

// Phases 2, 4 and 6 end below 75, 50 and 25 percent: life is set to that
// percentage and the retreat starts at once.
TEST_F(RetreatingGuardian, PhaseThresholdsSetLifeAndStartTheRetreat) {
    struct Case {
        int32_t phase, life;
        int32_t expectedPercent;   // -1: no phase change
    } cases[] = {
        {2, 74, 75}, {2, 75, -1}, {4, 49, 50}, {4, 50, -1}, {6, 24, 25},
        {6, 0, 25},  {6, 25, -1}, {3, 10, -1}, {1, 70, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase) + " at " + std::to_string(c.life));
        Unit* m = Guardian();
        Unit* t = Player(kRetreatX, kRetreatY + 60);
        SetLife(m, c.life);
        world().SetBaseStat(m, kStatAiPhase, c.phase);
        Control(m)->state14 = 2;   // no skill-6 roll
        ScriptRolls({0});          // under the idle bar
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride87, m, Context(m, t));
        if (c.expectedPercent < 0) {
            EXPECT_EQ(Stat(m, 6), c.life * 256);
            EXPECT_EQ(Stat(m, kStatAiPhase), c.phase);
            EXPECT_EQ(turn.orders, (OrderList{"Idle 48"}));
            continue;
        }
        EXPECT_EQ(Stat(m, 6), c.expectedPercent * 256);
        EXPECT_EQ(Stat(m, kStatAiPhase), c.phase + 1);
        EXPECT_EQ(Stat(m, kStatAiCounter), 4);   // +0x72, less the retreat's turn
        EXPECT_EQ(turn.orders, RetreatOrders());
        EXPECT_EQ(std::make_pair(int{m->path->targetX}, int{m->path->targetY}), std::make_pair(kRetreatX, kRetreatY));
        EXPECT_TRUE(world().HasState(m, kInvulnerable));
        ScriptRolls({});
    }
}

// The countdown in stat 446: the first turn and every turn away from the
// point retreat; at the point (squared distance 30 or less) each turn adds
// (+0x72 - c + 1) x +0x78 to stats 331 and 305 and counts one down.
TEST_F(RetreatingGuardian, TheRetreatCountsDownOnlyAtThePoint) {
    struct Case {
        const char* what;
        int32_t countdown, dx, dy, word72, word78;
        bool retreats;
        int32_t expectedCountdown, expectedBonus;
    } cases[] = {
        {"the first turn, anywhere", 5, 0, 0, 5, 7, true, 4, -1},
        {"away from the point (32)", 3, 4, 4, 5, 7, true, 3, -1},
        {"at the point (29)", 3, 5, 2, 5, 7, false, 2, 21},
        {"the last turn at the point", 1, 0, 0, 5, 7, false, 0, 35},
        {"a bonus beyond 32 bits is held", 1, 0, 0, 65535, 65535, false, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        Unit* m = Guardian(kRetreatX + c.dx, kRetreatY + c.dy);
        Unit* t = Player(kRetreatX, kRetreatY + 60);
        SetWord<0x72>(m, c.word72);
        SetWord<0x78>(m, c.word78);
        world().SetBaseStat(m, kStatAiCounter, c.countdown);
        world().SetBaseStat(m, 331, -1);
        world().SetBaseStat(m, 305, -1);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride87, m, Context(m, t));
        EXPECT_EQ(Stat(m, kStatAiCounter), c.expectedCountdown) << c.what;
        EXPECT_EQ(Stat(m, 331), c.expectedBonus) << c.what;
        EXPECT_EQ(Stat(m, 305), c.expectedBonus) << c.what;
        const OrderList recovering{Skill(4, t), "SetAiDelay 48"};
        EXPECT_EQ(turn.orders, c.retreats ? RetreatOrders() : recovering) << c.what;
        EXPECT_TRUE(world().HasState(m, kInvulnerable)) << c.what;
        EXPECT_EQ(m->path->targetX, c.retreats ? kRetreatX : 0) << c.what;
    }
}

// Invulnerability when fighting: phase 0, a player farther than 380 or a
// living minion (classes 886 to 892). The roll modifiers: M1 = 10 after the
// strong blow (control 1), -20 with a far player; M2 = -8E; M3 = 8E, + 25
// with a far player, - 15 when every player is closer than 16.
TEST_F(RetreatingGuardian, InvulnerabilityAndRollModifiers) {
    struct Case {
        const char* what;
        int32_t farthestDx;   // a second player this far along x (0: none)
        int32_t minionClass, minionMode;
        int32_t phase, control14, bonus, word84;
        std::vector<int32_t> rolls;
        bool invulnerable;
        std::vector<std::string> orders;   // "D" stands for the delay
        int32_t expectedControl;
    } cases[] = {
        {"near players, no minion", 10, 0, 0, 1, 0, 0, 10, {30, 0}, false, {"Idle D"}, 0},
        {"a far player raises M3 by 25", 20, 0, 0, 1, 0, 0, 10, {30}, true, {"skill 6", "SetAiDelay D"}, 2},
        {"a living minion", 10, 888, 1, 1, 0, 0, 10, {30, 0}, true, {"Idle D"}, 0},
        {"a dead minion holds nothing", 10, 888, 12, 1, 0, 0, 10, {30, 0}, false, {"Idle D"}, 0},
        {"another class is no minion", 10, 893, 1, 1, 0, 0, 10, {30, 0}, false, {"Idle D"}, 0},
        {"players close by lower M3 by 15", 3, 0, 0, 1, 0, 0, 20, {10, 0}, false, {"Idle D"}, 0},
        {"not that close: the roll passes", 5, 0, 0, 1, 0, 0, 20, {10}, false, {"skill 6", "SetAiDelay D"}, 2},
        {"the party bonus raises M3", 10, 0, 0, 1, 0, 2, 10, {20}, false, {"skill 6", "SetAiDelay D"}, 2},
        {"the party bonus lowers the idle roll", 10, 0, 0, 1, 2, 2, 10, {60}, false, {"Idle D"}, 0},
        {"without it the idle roll fails", 10, 0, 0, 1, 2, 0, 10, {60, 0}, false, {"skill 0", "SetAiDelay D"}, 0},
        {"phase 0", 10, 0, 0, 0, 0, 0, 10, {}, true, {"Idle 50"}, 0},
    };
    int32_t level = 80;
    for (const Case& c : cases) {
        area_ = world().AddRoom(level++, 15000, 6400, 300, 300);   // its own players and minions only
        Unit* m = Guardian();
        SetWord<0x84>(m, c.word84);
        SetWord<0x5A>(m, 30);
        world().game()->partyLevelBonus = static_cast<uint8_t>(c.bonus);
        Unit* t = Player(kRetreatX, kRetreatY + 50 + 1);
        Player(kRetreatX + c.farthestDx, kRetreatY + 50);
        if (c.minionClass != 0) {
            Unit* minion = Monster(c.minionClass);
            world().Place(minion, area_, 15110, 6500);
            minion->mode = c.minionMode;
        }
        world().SetBaseStat(m, kStatAiPhase, c.phase);
        Control(m)->state14 = c.control14;
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride87, m, Context(m, t));
        const int32_t delay = std::max(25, 40 - 8 * c.bonus + 8);
        OrderList expected;
        for (const std::string& o : c.orders) {
            if (o == "Idle D")
                expected.push_back("Idle " + std::to_string(delay));
            else if (o == "SetAiDelay D")
                expected.push_back("SetAiDelay " + std::to_string(delay));
            else if (o.rfind("skill ", 0) == 0)
                expected.push_back(Skill(std::stoi(o.substr(6)), t));
            else
                expected.push_back(o);
        }
        EXPECT_EQ(turn.orders, expected) << c.what;
        EXPECT_EQ(world().HasState(m, kInvulnerable), c.invulnerable) << c.what;
        EXPECT_EQ(Control(m)->state14, c.expectedControl) << c.what;
        EXPECT_TRUE(RollsUsedUp()) << c.what;
        if (c.phase == 0) {
            EXPECT_EQ(Stat(m, kStatAiPhase), 1);
        }
        world().game()->partyLevelBonus = 0;
    }
}

// The odd phases end below the thresholds of skill slot 5's record (+0x154,
// +0x158, +0x15C); the last step's roll picks skill 0, 2, 1 (with reach) or 3.
TEST_F(RetreatingGuardian, PhaseEndsAndTheLastStepsRolls) {
    SkillRecord* skill5 = GetSkillRecord(105);
    skill5->parameters[3] = 60;
    skill5->parameters[4] = 40;
    skill5->parameters[5] = 20;
    struct Case {
        const char* what;
        int32_t phase, life, control14, reach;
        std::vector<int32_t> rolls;
        std::string skill;
        int32_t delay, expectedControl, expectedPhase;
    } cases[] = {
        {"phase 1 below its threshold", 1, 59, 0, 0, {}, "5", 48, 0, 2},
        {"phase 3 below its threshold", 3, 39, 0, 0, {}, "5", 48, 0, 4},
        {"phase 5 below its threshold", 5, 19, 0, 0, {}, "5", 48, 0, 6},
        {"phase 1 at its threshold", 1, 60, 2, 0, {99, 29}, "0", 48, 0, 1},
        {"phase 3 holds phase 1's threshold", 3, 59, 2, 0, {99, 30}, "2", 48, 0, 3},
        {"the third band with reach", 1, 90, 2, 1, {99, 59}, "1", 48, 0, 1},
        {"the third band without reach", 1, 90, 2, 0, {99, 59}, "3", 58, 1, 1},
        {"beyond the bands", 1, 90, 2, 1, {99, 60}, "3", 58, 1, 1},
        {"M1 = 10 after the strong blow", 1, 90, 1, 0, {99, 99, 25}, "2", 48, 0, 1},
    };
    for (const Case& c : cases) {
        Unit* m = Guardian();
        SetWord<0x5A>(m, 30);
        SetWord<0x60>(m, 20);   // with +0x66 = 10: bands below 30, 50 and 60
        Unit* t = Player(kRetreatX, kRetreatY + 60);
        SetLife(m, c.life);
        world().SetBaseStat(m, kStatAiPhase, c.phase);
        Control(m)->state14 = c.control14;
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride87, m, Context(m, t, 2, c.reach));
        EXPECT_EQ(turn.orders, (OrderList{Skill(std::stoi(c.skill), t), "SetAiDelay " + std::to_string(c.delay)}))
            << c.what;
        EXPECT_EQ(Control(m)->state14, c.expectedControl) << c.what;
        EXPECT_EQ(Stat(m, kStatAiPhase), c.expectedPhase) << c.what;
        EXPECT_TRUE(RollsUsedUp()) << c.what;
    }
}

// ---- row 99: the burrowing minions (class 1057) ---------------------------------------------------

class Burrowers : public testing::MonsterAiTest {
protected:
    void SetUp() override {
        MonsterAiTest::SetUp();
        lair_ = world().AddRoom(182, 23000, 9600, 300, 300);
        world().game()->frame = 1000;
    }
    // Difficulty 0's words: rise chance 50 (+0x56), strike chance 40 (+0x62),
    // close distance 10 (+0x5C), strike wait 6 (+0x68); delay byte 12.
    Unit* Burrower(Room* room) {
        Unit* m = Monster(1057);
        world().Place(m, room, 23100, 9700);
        SetSkills(m);
        SetWord<0x56>(m, 50);
        SetWord<0x5C>(m, 10);
        SetWord<0x62>(m, 40);
        SetWord<0x68>(m, 6);
        Record(m)->aiDelays[0] = 12;
        m->mode = 2;
        return m;
    }
    Unit* Guardian(int32_t life, int32_t maximum = 1000) {
        Unit* g = Monster(1060);
        world().Place(g, lair_, 23116, 9726);
        world().SetBaseStat(g, 7, maximum);
        world().SetBaseStat(g, 6, life);
        world().game()->guardian = g;
        return g;
    }
    MonsterAiControl* Control(Unit* m) { return MonsterDataOf(m)->aiControl; }
    std::string F2220(int32_t value, const Unit* t) {
        return "OffF2220 " + std::to_string(value) + " " + World::Who(t);
    }

    Room* lair_ = nullptr;
};

// Hidden: it rises (skill 1, state 2) when the guardian is below half its
// life, or below three quarters and a player is close, and the roll passes;
// otherwise it stays under ground for 11 frames.
TEST_F(Burrowers, HiddenByTheGuardiansLifeAndDistance) {
    struct Case {
        const char* what;
        int32_t guardianLife, guardianMaximum, distance;
        std::vector<int32_t> rolls;
        bool rises;
    } cases[] = {
        {"guardian at 80 percent", 800, 1000, 5, {}, false},
        {"guardian at 60 percent, close, roll passes", 600, 1000, 5, {50}, true},
        {"guardian at 60 percent, close, roll fails", 600, 1000, 5, {51}, false},
        {"guardian at 60 percent, far", 600, 1000, 10, {}, false},
        {"guardian at 40 percent, far, roll passes", 400, 1000, 40, {0}, true},
        {"guardian at 40 percent, roll fails", 400, 1000, 40, {99}, false},
        {"guardian without maximum life is stage 0", 0, 0, 5, {}, false},
        {"74.9 percent is below three quarters", 749, 1000, 5, {0}, true},
    };
    for (const Case& c : cases) {
        Guardian(c.guardianLife, c.guardianMaximum);
        Unit* m = Burrower(lair_);
        m->flags |= 0x2;
        Unit* t = Target(23110, 9700);
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t, c.distance));
        EXPECT_EQ(turn.orders, c.rises ? OrderList{Skill(1, t)} : OrderList{F2220(1, t)}) << c.what;
        EXPECT_EQ(Control(m)->state14, c.rises ? 2 : 0) << c.what;
        EXPECT_EQ(Control(m)->state18, c.rises ? 0 : 1011) << c.what;
        EXPECT_EQ(m->flags & 0x2u, 0u) << c.what;   // not targetable under ground
        EXPECT_TRUE(RollsUsedUp()) << c.what;
        EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
    }
}

// Out: mode 1 strikes again; until the kept frame it stays; a risen one
// strikes with skill 2; then the roll chooses a strike or going under.
TEST_F(Burrowers, OutInTheGuardiansLevelAndElsewhere) {
    struct Case {
        const char* what;
        bool guarded;
        int32_t control14, control18, mode, draw;   // draw: rand mod 100 (-1: none)
        std::vector<int32_t> rolls;
        int skill;   // -1: OffF2220 8
        int32_t expected14, expected18;
    } cases[] = {
        {"mode 1 strikes", true, 1, 0, 1, -1, {}, 1, 1, 0},
        {"before the kept frame", true, 1, 1000, 2, -1, {}, -1, 1, 1000},
        {"risen: skill 2", true, 2, 999, 2, -1, {}, 2, 1, 1019},
        {"roll passes, draw below 40", true, 1, 999, 2, 39, {40}, 2, 1, 1019},
        {"roll passes, draw 40", true, 1, 999, 2, 40, {40}, 3, 1, 1019},
        {"roll fails", true, 1, 999, 2, -1, {41}, -1, 1, 1012},
        {"elsewhere, mode 1", false, 1, 0, 1, -1, {}, 1, 1, 0},
        {"elsewhere, before the kept frame", false, 2, 1000, 2, -1, {}, -1, 2, 1000},
        {"elsewhere, risen: skill 3", false, 2, 999, 2, -1, {99}, 3, 1, 1021},
        {"elsewhere, roll passes", false, 1, 999, 2, -1, {40}, 3, 1, 1021},
        {"elsewhere, roll fails", false, 1, 999, 2, -1, {41}, -1, 1, 1012},
    };
    for (const Case& c : cases) {
        Guardian(800);
        Unit* m = Burrower(c.guarded ? lair_ : room_);
        m->mode = c.mode;
        m->flags &= ~0x2u;
        Control(m)->state14 = c.control14;
        Control(m)->state18 = c.control18;
        Unit* t = Target();
        if (c.draw >= 0) ScriptRand({testing::Mod(100, static_cast<uint32_t>(c.draw))});
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t, 3));
        EXPECT_EQ(turn.orders, c.skill < 0 ? OrderList{F2220(8, t)} : OrderList{Skill(c.skill, t)}) << c.what;
        EXPECT_EQ(Control(m)->state14, c.expected14) << c.what;
        EXPECT_EQ(Control(m)->state18, c.expected18) << c.what;
        EXPECT_EQ((m->flags & 0x2u) != 0, c.mode != 1) << c.what;   // targetable above ground
        EXPECT_TRUE(RollsUsedUp()) << c.what;
    }
}

TEST_F(Burrowers, OutsideTheGuardiansLevelOnlyTheDistanceDecidesAndWordsFollowTheDifficulty) {
    // No guardian at all, and words of difficulty 2 (+4 bytes on).
    world().game()->difficulty = 2;
    Unit* m = Burrower(room_);
    SetWord<0x56 + 4>(m, 30);
    SetWord<0x5C + 4>(m, 20);
    Unit* t = Target();
    ScriptRolls({30});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t, 19)).orders, (OrderList{Skill(1, t)}));
    Unit* n = Burrower(room_);
    SetWord<0x56 + 4>(n, 30);
    SetWord<0x5C + 4>(n, 20);
    ScriptRolls({31});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, n, Context(n, t, 19)).orders, (OrderList{F2220(1, t)}));
    EXPECT_TRUE(RollsUsedUp());
}

TEST_F(Burrowers, InTheGuardiansLevelWithoutTheGuardianTheHostActs) {
    Unit* m = Burrower(lair_);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, Target(), 3)).hostRuns, Host(99));
    Unit* other = Monster(1061);
    world().game()->guardian = other;
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, Target(), 3));
    EXPECT_EQ(turn.hostRuns, Host(99));
    EXPECT_TRUE(turn.orders.empty());
}

// ---- row 99: the minions of guardian 789 -------------------------------------------------------------

class GuardianMinions : public testing::MonsterAiTest {
protected:
    // The guardian's threshold word 50 (+0x6C), countdown 4 (+0x72), kind 2
    // (+0x84), delay byte 30.
    Unit* Minion() {
        Unit* m = Monster(791);
        SetSkills(m);
        SetWord<0x6C>(m, 50);
        SetWord<0x72>(m, 4);
        SetWord<0x84>(m, 2);
        Record(m)->aiDelays[2] = 30;
        return m;
    }
    Unit* Guardian(int32_t life, int32_t mode = 1) {
        Unit* g = Monster(789, 5150, 5150);
        SetLife(g, life);
        g->mode = mode;
        world().game()->guardian = g;
        return g;
    }
};

TEST_F(GuardianMinions, LeaveWithTheGuardianAndHandOverWithoutIt) {
    struct Case {
        const char* what;
        int32_t life, mode;
    } gone[] = {{"dead", 50, 12}, {"mode 0", 50, 0}, {"no life", 0, 1}};
    for (const Case& c : gone) {
        Guardian(c.life, c.mode);
        Unit* m = Minion();
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, Target())).orders, (OrderList{"Request 0 none"}))
            << c.what;
    }
    world().game()->guardian = Monster(788);
    Unit* m = Minion();
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, Target())).hostRuns, Host(99));
    Guardian(10);
    m->path = nullptr;
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, Target())).hostRuns, Host(99));
}

// They wait while the guardian's life is above +0x6C + 12 (E - 1); then
// every +0x72 turns skill 1, and in between skill 0 near the target (kind 2
// or 3 while the guardian's counter is 0) or in the guardian's area.
TEST_F(GuardianMinions, ThresholdCountdownAndWhereSkillZeroLands) {
    struct Case {
        const char* what;
        int32_t bonus, guardianLife, countdown, guardianCounter, kind;
        std::vector<DrawTest> draws;
        std::string order;   // "skill 1", "idle", or the point of skill 0
        int32_t delay, expectedCountdown;
    } cases[] = {
        {"E 0 above 38", 0, 39, 0, 0, 2, {}, "idle", 30, 0},
        {"E 0 at 38: skill 1", 0, 38, 0, 0, 2, {}, "skill 1", 40, 4},
        {"E 2 above 62", 2, 63, 0, 0, 2, {}, "idle", 30, 0},
        {"E 2 at 62: skill 1", 2, 62, 0, 0, 2, {}, "skill 1", 22, 4},
        {"E 2: near the target, spread 8", 2, 10, 2, 0, 2, {Mod(8, 0), Mod(8, 7)}, "(5116, 5113)", 22, 1},
        {"E 1: spread 16, kind 3", 1, 10, 2, 0, 3, {Mod(16, 15), Mod(16, 0)}, "(5127, 5102)", 30, 1},
        {"E 3: at the target", 3, 10, 2, 0, 2, {}, "(5120, 5110)", 20, 1},
        {"the guardian counting: the area", 2, 10, 2, 1, 2, {Mod(50, 7), Mod(50, 49)}, "(15111, 6572)", 22, 1},
        {"kind 1: the area", 2, 10, 2, 0, 1, {Mod(50, 0), Mod(50, 0)}, "(15104, 6523)", 22, 1},
    };
    Unit* t = Target();   // the nearest player, at (5120, 5110)
    for (const Case& c : cases) {
        world().game()->partyLevelBonus = static_cast<uint8_t>(c.bonus);
        Unit* g = Guardian(c.guardianLife);
        world().SetBaseStat(g, kStatAiCounter, c.guardianCounter);
        Unit* m = Minion();
        SetWord<0x84>(m, c.kind);
        world().SetBaseStat(m, kStatAiCounter, c.countdown);
        ScriptRand(c.draws);
        MonsterAiContext* context = Context(m);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride99, m, context);
        OrderList expected;
        if (c.order == "idle")
            expected = {"Idle 30"};
        else if (c.order == "skill 1")
            expected = {Skill(1, t), "SetAiDelay " + std::to_string(c.delay)};
        else
            expected = {"UseSkill 100 none " + c.order + " 10", "SetAiDelay " + std::to_string(c.delay)};
        EXPECT_EQ(turn.orders, expected) << c.what;
        EXPECT_EQ(context->target, t) << c.what;
        EXPECT_EQ(Stat(m, kStatAiCounter), c.expectedCountdown) << c.what;
    }
}

// ---- row 99: the wave monster (class 922) -------------------------------------------------------------

class WaveMonster : public testing::MonsterAiTest {
protected:
    void SetUp() override {
        MonsterAiTest::SetUp();
        world().MakeLevelRecords(200);
    }
    // a = 3, b = 5, c = 8: waves while 1 <= W - 1 < 8, the second band's
    // counts for W - 1 = 3 and 4. Fixed counts: two plain monsters in the
    // first band, one plain and one of the 148 kind in the second. Wave
    // delays 30, 40 (W - 1 > 3) and 50 (W - 1 > 5).
    Unit* Wave() {
        Unit* m = Monster(922);
        SetSkills(m);
        SetWord<0x56>(m, 2);
        SetWord<0x58>(m, 2);
        SetWord<0x5A>(m, 3);
        SetWord<0x5C>(m, 2);
        SetWord<0x62>(m, 1);
        SetWord<0x6E>(m, 30);
        SetWord<0x70>(m, 40);
        SetWord<0x72>(m, 50);
        return m;
    }
    // The monsters spawned by the turn by their kind: 0 plain, 0xD the 148
    // kind, 0x9 the 18 kind.
    std::multiset<uint8_t> SpawnKinds(size_t from) {
        std::multiset<uint8_t> kinds;
        for (size_t i = from; i < world().created().size(); ++i)
            if (world().created()[i].routine == "SpawnMonsterRecord")
                kinds.insert(MonsterDataOf(world().created()[i].unit)->flags);
        return kinds;
    }
    std::vector<int32_t> SpawnClasses(size_t from) {
        std::vector<int32_t> classes;
        for (size_t i = from; i < world().created().size(); ++i) classes.push_back(world().created()[i].unit->classId);
        return classes;
    }
};

TEST_F(WaveMonster, WaitsThenWakesForAClosePlayer) {
    Unit* m = Wave();
    Unit* t = Target(5100 + 20, 5100);
    world().game()->mapEventState = 0;
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t)).orders, (OrderList{"Idle 25"}));
    world().game()->mapEventState = 1;
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t)).orders, (OrderList{"Idle 25"}));
    EXPECT_EQ(world().game()->mapEventState, 1);
    Unit* close = Target(5100 + 14, 5100);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, close)).orders,
              (OrderList{"UseSkill 100 none (0, 0) 10"}));
    EXPECT_EQ(world().game()->mapEventState, 2);
    EXPECT_TRUE(world().created().empty());
}

// W through every wave and the last steps: the band's counts, the wave
// delay, the counter moving on, and the leave.
TEST_F(WaveMonster, WavesByBandAndTheLastSteps) {
    struct Case {
        int32_t w;
        std::multiset<uint8_t> kinds;
        OrderList orders;
        int32_t expectedW;
    } cases[] = {
        {2, {0, 0}, {"Idle 30"}, 3},
        {3, {0, 0}, {"Idle 30"}, 4},
        {4, {0, 0xD}, {"Idle 30"}, 5},
        {5, {0, 0xD}, {"Idle 40"}, 6},
        {6, {0, 0}, {"Idle 40"}, 7},
        {7, {0, 0}, {"Idle 50"}, 8},
        {8, {0, 0}, {"Idle 50"}, 9},
        {9, {}, {"SetAiDelay 100"}, 10},
        {10, {}, {"UseSkill 101 none (0, 0) 11", "SetAiDelay 25"}, 11},
        {11, {}, {"Request 0 none"}, 11},
        {40, {}, {"Request 0 none"}, 40},
    };
    for (const Case& c : cases) {
        Unit* m = Wave();
        Unit* t = Target();
        ScriptUnitDraws(m, {Mod(3, 2)});   // nothing after the wave
        world().game()->mapEventState = c.w;
        const size_t before = world().created().size();
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t));
        EXPECT_EQ(SpawnKinds(before), c.kinds) << "W " << c.w;
        EXPECT_EQ(turn.orders, c.orders) << "W " << c.w;
        EXPECT_EQ(world().game()->mapEventState, c.expectedW) << "W " << c.w;
        for (size_t i = before; i < world().created().size(); ++i) {
            int32_t x = 0, y = 0;
            GetUnitPosition(world().created()[i].unit, &x, &y);
            EXPECT_LE(std::abs(x - 5100), 10 + 8) << "W " << c.w;   // the draw and the free-spot search
            EXPECT_LE(std::abs(y - 5100), 10 + 8) << "W " << c.w;
        }
    }
}

TEST_F(WaveMonster, DrawnCountsTheOneMonsterAtLeastAndTheAlternativeSet) {
    Unit* m = Wave();
    Unit* t = Target();
    ScriptUnitDraws(m, {Mod(3, 2)});
    // Random counts in the first band: k1 = rand mod 3 = 0, k2 = rand mod 2
    // = 0, k3 = rand mod 4 = 0: still one monster; its class draw of -1 takes
    // the alternative set.
    SetWord<0x5C>(m, 3);
    SetWord<0x5E>(m, 2);
    SetWord<0x60>(m, 4);
    ScriptRand({Mod(3, 0), Mod(2, 0), Mod(4, 0), kAny, kAny, Mod(5, 0), Mod(4, 2)});
    world().game()->mapEventState = 2;
    size_t before = world().created().size();
    Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t));
    EXPECT_EQ(SpawnClasses(before), (std::vector<int32_t>{gWaveMonsterClassesAlt[2]}));

    // Each kind in its number: 2 plain, 1 of the 148 kind, 3 of the 18 kind;
    // classes of the main set.
    ScriptRand({Mod(3, 2), Mod(2, 1), Mod(4, 3)});
    before = world().created().size();
    ScriptUnitDraws(m, {Mod(3, 0)});
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t));
    EXPECT_EQ(SpawnKinds(before), (std::multiset<uint8_t>{0, 0, 0xD, 0x9, 0x9, 0x9}));
    for (int32_t cls : SpawnClasses(before)) EXPECT_TRUE(cls >= 923 && cls <= 931 && cls != 925) << cls;
    EXPECT_EQ(turn.orders, (OrderList{"Idle 30", Skill(2, t)}));

    ScriptUnitDraws(m, {Mod(3, 1)});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride99, m, Context(m, t)).orders,
              (OrderList{"Idle 30", "UseSkill 100 none (5102, 5102) 10"}));
    EXPECT_EQ(world().game()->mapEventState, 5);
}

// ---- allocation -------------------------------------------------------------------------------------

TEST_F(RetreatingGuardian, ABatchOfTurnsAllocatesOnlyTheFirstEntryOfANewGuardian) {
    Unit* retreating = Guardian();
    Unit* t = Player(kRetreatX, kRetreatY + 60);
    Unit* wave = Monster(922);
    SetWord<0x5C>(wave, 2);
    SetWord<0x56>(wave, 20);
    Unit* minion = Monster(792);
    SetWord<0x6C>(minion, 50);
    Unit* g = Monster(789, 5150, 5150);
    SetLife(g, 10);
    MonsterAiContext* contexts[] = {Context(retreating, t), Context(wave, t), Context(minion, t)};
    auto turns = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world().game()->guardian = retreating;
            Control(retreating)->state14 = 2;
            MonsterAiOverride87(world().game(), retreating, contexts[0]);
            world().game()->mapEventState = 3;
            MonsterAiOverride99(world().game(), wave, contexts[1]);
            world().game()->guardian = g;
            MonsterAiOverride99(world().game(), minion, contexts[2]);
        }
    };
    ScriptRolls(std::vector<int32_t>(400, 0));
    turns(1);   // warm up: thunks bind on their first call
    world().ClearCalls();
    const size_t created = world().created().size();
    {
        testing::AllocationScope scope;
        turns(20);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_GE(world().created().size() - created, 40u);   // two monsters a wave
    EXPECT_FALSE(world().Orders(minion).empty());

    Unit* fresh = Guardian();
    world().SetBaseStat(fresh, kStatAiPhase, 0);
    MonsterAiContext* context = Context(fresh, t);
    {
        testing::AllocationScope scope;
        MonsterAiOverride87(world().game(), fresh, context);
        EXPECT_EQ(scope.count(), 1u);   // its remembered count
    }
}

}   // namespace
}   // namespace mrvn
