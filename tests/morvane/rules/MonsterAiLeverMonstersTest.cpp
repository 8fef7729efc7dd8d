// The three monsters of the lever-puzzle area (row 133) with scripted draws:
// each class's states and its draw, the leap's packed offset and its
// corrections, the saved stat 67, the raise of maximum life, and the early
// stops that store nothing.
#include <climits>

#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn {
namespace {

using testing::DrawTest;
using testing::Mod;
using testing::OrderList;
using testing::World;

class LeverMonsters : public testing::MonsterAiTest {
protected:
    // Map type 44 is the one the override acts on for these classes. The first test shows that map
    // type 43 hands the turn back to the host instead.
    void SetUp() override {
        MonsterAiTest::SetUp();
        world().game()->mapType = 44;
    }
    // At (5100, 5100) with skills 100 + k (modes 10 + k) and delay byte 9; the
    // far-player bar 1000 (+0x56), the draw's weights 10, 10, 10 (+0x62 to
    // +0x66) and 20, 20, 20 (+0x68 to +0x6C), the reach bar 25 x 100.
    Unit* Lever(int32_t cls) {
        Unit* m = Monster(cls);
        SetSkills(m);
        // Delay byte 9 is what the idle orders echo, so "Idle 9" in the cases below is this byte.
        Record(m)->aiDelays[2] = 9;
        SetWord<0x56>(m, 1000);
        // This word is the reach scale. A prepare hook that runs after Lever can overwrite it
        // through aiParameters index (0x5C - 0x56) / 2 = 3.
        SetWord<0x5C>(m, 100);
        SetWord<0x62>(m, 10);
        SetWord<0x64>(m, 10);
        SetWord<0x66>(m, 10);
        SetWord<0x68>(m, 20);
        SetWord<0x6A>(m, 20);
        SetWord<0x6C>(m, 20);
        return m;
    }
    // The AI control block holds the sequence state. state14 is S (the state), state18 is T (the
    // step) and state1C is the kept value.
    MonsterAiControl* Control(Unit* m) { return MonsterDataOf(m)->aiControl; }
    // Reads back (state14, state18) as the pair (N, K) that every case compares against.
    std::pair<int32_t, int32_t> Stored(Unit* m) { return {Control(m)->state14, Control(m)->state18}; }
    // A case order such as "walk 4" expands here to a MoveTo on the target with flags 4.
    std::string Walk(const Unit* t, int32_t flags) {
        return "MoveTo 2 (0, 0) " + World::Who(t) + " 1 " + std::to_string(flags);
    }
    std::string SkillAt(int slot, int32_t x, int32_t y) {
        return "UseSkill " + std::to_string(100 + slot) + " none (" + std::to_string(x) + ", " + std::to_string(y) +
               ") " + std::to_string(10 + slot);
    }

    // One state of a class: its stored S and T, reach, draws; the orders and
    // the N and K stored.
    struct Case {
        const char* what;
        int32_t s, t, reach;
        std::vector<DrawTest> draws;
        std::vector<std::string> orders;   // "skill k" on the target, "walk f", or as given
        int32_t n, k;
    };
    // Each case builds a fresh guardian, so no state carries from one case to the next. prepare
    // runs after Lever, so it can overwrite the parameter words Lever just set.
    void RunCases(int32_t cls, const std::vector<Case>& cases, void (*prepare)(Unit*) = nullptr) {
        for (const Case& c : cases) {
            Unit* m = Lever(cls);
            if (prepare != nullptr) prepare(m);
            Unit* t = target_;
            // S and T are written straight into the control block, so a case starts mid-sequence
            // without replaying the earlier turns.
            Control(m)->state14 = c.s;
            Control(m)->state18 = c.t;
            ScriptRand(c.draws);
            // c.reach goes into the context. In state 11, for example, reach 1 strikes with skill
            // 1, while reach 0 walks with flags 4 and advances T.
            const Turn turn = Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, t, 3, c.reach));
            OrderList expected;
            for (const std::string& o : c.orders) {
                // rfind with position 0 can only match at the start, so this is a prefix test. The
                // number after the prefix is the skill slot or the walk flags.
                if (o.rfind("skill ", 0) == 0)
                    expected.push_back(Skill(std::stoi(o.substr(6)), t));
                else if (o.rfind("walk ", 0) == 0)
                    expected.push_back(Walk(t, std::stoi(o.substr(5))));
                else
                    expected.push_back(o);
            }
            // All cases share one test body, so the message names the failing case.
            EXPECT_EQ(turn.orders, expected) << c.what;
            EXPECT_EQ(Stored(m), std::make_pair(c.n, c.k)) << c.what;
            // On map type 44 with these classes, no case hands the turn back to the host.
            EXPECT_TRUE(turn.hostRuns.empty()) << c.what;
        }
    }

    Unit* target_ = nullptr;   // the nearest player, squared distance 500
};

// On map type 43, all three classes return the turn to the host with no orders and with state14
// left at 10. Class 992 on map 44 gets neither orders nor a host run, yet its state is still reset
// to (1, 0).
TEST_F(LeverMonsters, OtherMapTypesOtherClassesAndTheEarlyStops) {
    target_ = Target();
    for (int32_t cls : {989, 990, 991}) {
        world().game()->mapType = 43;
        Unit* m = Lever(cls);
        Control(m)->state14 = 10;
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, target_)).hostRuns, Host(133)) << cls;
        EXPECT_TRUE(Orders(m).empty()) << cls;
        EXPECT_EQ(Control(m)->state14, 10) << cls;
    }
    world().game()->mapType = 44;
    Unit* other = Lever(992);
    Control(other)->state14 = 10;
    Control(other)->state18 = 4;
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride133, other, Context(other, target_));
    EXPECT_TRUE(turn.orders.empty());
    EXPECT_TRUE(turn.hostRuns.empty());
    EXPECT_EQ(Stored(other), std::make_pair(1, 0));

    // Nothing is stored when the turn stops early: no path; no target and no
    // player; a skill with flag 0x100 running; state 54.
    struct Stop {
        const char* what;
        OrderList orders;
    };
    // S = 10 and T = 2 are written before the turn and expected unchanged after it, so any write
    // made by an early stop would show.
    auto check = [&](Unit* m, MonsterAiContext* context, const Stop& stop) {
        Control(m)->state14 = 10;
        Control(m)->state18 = 2;
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, m, context).orders, stop.orders) << stop.what;
        EXPECT_EQ(Stored(m), std::make_pair(10, 2)) << stop.what;
    };
    Unit* unplaced = Lever(989);
    // Without a path the turn gives no orders at all, unlike the other stops, which still idle
    // with delay 9.
    unplaced->path = nullptr;
    check(unplaced, Context(unplaced, target_), {"no path", {}});
    Unit* alone = Lever(990);
    // This room is in level 7, away from the players, so the scan finds nobody and the context has
    // no target.
    world().Place(alone, world().AddRoom(7, 8000, 8000), 8010, 8010);
    check(alone, Context(alone), {"no target, no player", {"Idle 9"}});
    Unit* busy = Lever(991);
    UnitSkill* running = world().GiveSkill(busy, 100, 1);
    world().SetActiveSkill(busy, running);
    D2COMMON_SetSkillFlags(running, 0x100);
    check(busy, Context(busy, target_), {"a skill with flag 0x100", {"Idle 9"}});
    // With flag 0x80 instead, the same monster acts again. State 12 strikes the target with skill
    // 2.
    D2COMMON_SetSkillFlags(running, 0x80);
    Control(busy)->state14 = 12;
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, busy, Context(busy, target_)).orders, (OrderList{Skill(2, target_)}))
        << "another flag does not hold it";
    Unit* held = Lever(989);
    world().SetState(held, 54, true);
    check(held, Context(held), {"state 54, the nearest player taken", {"Idle 9"}});
}

TEST_F(LeverMonsters, FirstLeverGuardianStates) {
    target_ = Target();
    // The first draw, out of 100, is weighed against 10, 10, 10: below 10 gives 4, 10 to 19 gives
    // 11, and 20 to 29 gives 22. From 30 on, a second draw against 20, 20, 20 gives 10 below 20,
    // 20 from 20 to 39, 20 with step 9 from 40 to 59, and nothing from 60.
    RunCases(989, {
                      {"0", 0, 0, 0, {}, {"Idle 9"}, 12, 0},
                      {"3", 3, 0, 0, {Mod(5, 3)}, {"OffF1B10 8"}, 1, 0},
                      {"4", 4, 0, 0, {}, {"walk 4"}, 1, 0},
                      {"10", 10, 0, 0, {}, {"skill 0"}, 1, 0},
                      {"12", 12, 0, 0, {}, {"skill 2"}, 1, 0},
                      {"11 with reach", 11, 1, 1, {}, {"skill 1"}, 1, 0},
                      {"11 walking, step 0", 11, 0, 0, {}, {"walk 4"}, 11, 1},
                      {"11 walking, step 2", 11, 2, 0, {}, {"walk 4"}, 11, 3},
                      {"11 walking, step 3 ends", 11, 3, 0, {}, {"walk 4"}, 1, 0},
                      {"22 with reach", 22, 0, 1, {}, {"skill 2"}, 1, 0},
                      {"22 walking, step 1", 22, 1, 0, {}, {"walk 4"}, 22, 2},
                      {"22 walking, step 3 ends", 22, 3, 0, {}, {"walk 4"}, 1, 0},
                      {"21, step 2", 21, 2, 0, {}, {"Idle 9"}, 1, 0},
                      {"draw: 4", 1, 0, 0, {Mod(100, 9)}, {"Idle 9"}, 4, 0},
                      {"draw: 11", 1, 0, 0, {Mod(100, 10)}, {"Idle 9"}, 11, 0},
                      {"draw: 22", 1, 0, 0, {Mod(100, 29)}, {"Idle 9"}, 22, 0},
                      {"draw: 10", 1, 0, 0, {Mod(100, 30), Mod(100, 19)}, {"Idle 9"}, 10, 0},
                      {"draw: 20", 1, 0, 0, {Mod(100, 99), Mod(100, 20)}, {"Idle 9"}, 20, 0},
                      {"draw: 20 from step 9", 1, 0, 0, {Mod(100, 30), Mod(100, 59)}, {"Idle 9"}, 20, 9},
                      {"draw: none", 1, 0, 0, {Mod(100, 30), Mod(100, 60)}, {"Idle 9"}, 1, 0},
                      {"above 22 draws too", 23, 0, 0, {Mod(100, 0)}, {"Idle 9"}, 4, 0},
                  });
}

// State 21 raises stat 67 by +0x5C for one strike and saves the old value
// in +0x1C; the next step puts it back. A far player starts it from any state.
TEST_F(LeverMonsters, FirstLeverGuardianSavesAndRestoresItsVelocity) {
    target_ = Target();
    Unit* m = Lever(989);
    world().SetBaseStat(m, 67, 40);
    SetWord<0x56>(m, 100);   // the nearest player (500) is far
    Control(m)->state14 = 11;
    Control(m)->state18 = 2;
    Control(m)->state1C = 77;
    // Bar 100 against the player's squared distance 500 makes the player far, which starts state
    // 21 from state 11 mid-walk. Skill 0 strikes, stat 67 rises from 40 to 40 + 100 = 140, and the
    // old 40 replaces the 77 in +0x1C.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, target_)).orders, (OrderList{Skill(0, target_)}));
    EXPECT_EQ(Stat(m, 67), 140);
    EXPECT_EQ(Control(m)->state1C, 40);
    EXPECT_EQ(Stored(m), std::make_pair(21, 1));

    // State 21 itself is not started again: step 1 restores.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, target_)).orders, (OrderList{"Idle 3"}));
    // Stat 67 is back to the saved 40 and the sequence has returned to (1, 0).
    EXPECT_EQ(Stat(m, 67), 40);
    EXPECT_EQ(Stored(m), std::make_pair(1, 0));

    // A saved 0 is not written back.
    Unit* n = Lever(989);
    world().SetBaseStat(n, 67, 55);
    Control(n)->state14 = 21;
    Control(n)->state18 = 1;
    // The turn still idles with delay 3 and ends the state, but stat 67 keeps its 55.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, n, Context(n, target_)).orders, (OrderList{"Idle 3"}));
    EXPECT_EQ(Stat(n, 67), 55);
}

// The leap (state 20): T = 3 when it starts at 0; by T mod 3 a leap that
// keeps its offset, a wait of J, and the landing strike at the kept offset.
TEST_F(LeverMonsters, FirstLeverGuardianLeapPacksItsOffset) {
    // tx and ty place the target. t and kept preload state18 and state1C. word5E is the +0x5E
    // parameter that sets the wait length.
    struct Case {
        const char* what;
        int32_t tx, ty, t, kept, word5E;
        OrderList orders;
        int32_t n, k, expectedKept;
    } cases[] = {
        {"leap from step 0", 5120, 5110, 0, 0, 1000, {"UseSkill 103 none (5128, 5114) 13"}, 20, 2, (28 << 16) | 14},
        {"0 to 4 becomes 5, -4 to -1 becomes -5",
         5102,
         5099,
         3,
         0,
         1000,
         {"UseSkill 103 none (5105, 5095) 13"},
         20,
         2,
         static_cast<int32_t>((5u << 16) | 0xFFFBu)},
        {"0 becomes 5, -5.6 rounds to -6",
         5100,
         5096,
         6,
         0,
         1000,
         {"UseSkill 103 none (5105, 5094) 13"},
         20,
         5,
         static_cast<int32_t>((5u << 16) | 0xFFFAu)},
        {"dx in the high signed half",
         5080,
         5100,
         3,
         0,
         1000,
         {"UseSkill 103 none (5072, 5105) 13"},
         20,
         2,
         static_cast<int32_t>(0xFFE40005u)},
        {"wait J = 4.5 rounded away from zero", 5120, 5110, 2, 7, 1000, {"Idle 5"}, 20, 1, 7},
        {"wait J at least 2 (scale at least 100)", 5120, 5110, 5, 7, 10, {"Idle 2"}, 20, 4, 7},
        {"landing at the kept offset",
         5120,
         5110,
         1,
         static_cast<int32_t>(0xFFE40005u),
         1000,
         {"UseSkill 100 none (5072, 5105) 10"},
         1,
         0,
         static_cast<int32_t>(0xFFE40005u)},
        {"landing, more leaps to come",
         5120,
         5110,
         4,
         (3 << 16) | 4,
         1000,
         {"UseSkill 100 none (5103, 5104) 10"},
         20,
         3,
         (3 << 16) | 4},
        {"landing without an offset", 5120, 5110, 1, 0, 1000, {"Idle 9"}, 1, 0, 0},
    };
    // T drops by one each turn, and T mod 3 picks the step: 0 leaps, 2 waits, 1 lands. For
    // example, T = 6 leaps and leaves 5, T = 5 waits and leaves 4, T = 4 lands and leaves 3, and a
    // landing at T = 1 ends in (1, 0).
    for (const Case& c : cases) {
        target_ = Target(c.tx, c.ty);
        Unit* m = Lever(989);
        // With 1000 here the wait is 5 turns. With 10 it falls to the floor of 2.
        SetWord<0x5E>(m, c.word5E);
        Control(m)->state14 = 20;
        Control(m)->state18 = c.t;
        Control(m)->state1C = c.kept;
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, target_));
        // From (5100, 5100) to a target at (5120, 5110), the offset is 1.4 x (20, 10) = (28, 14).
        // The leap lands at (5128, 5114), and the offset is kept as dx in the high 16 bits and dy
        // in the low 16.
        EXPECT_EQ(turn.orders, c.orders) << c.what;
        EXPECT_EQ(Stored(m), std::make_pair(c.n, c.k)) << c.what;
        // A wait and a landing pass the kept value through unchanged; only a leap rewrites it.
        EXPECT_EQ(Control(m)->state1C, c.expectedKept) << c.what;
        target_->path = nullptr;   // out of the next case's scan
    }
}

TEST_F(LeverMonsters, SecondLeverGuardianStates) {
    target_ = Target();
    // A first draw below 10 picks 5 when the context grants reach and 10 when it does not. 20 to
    // 29 picks 14. From 30 on, a second draw gives 13 below 20, 11 below 40, 12 below 60, and
    // nothing from 60.
    RunCases(990, {
                      {"0", 0, 0, 0, {}, {"Idle 9"}, 12, 0},
                      {"4", 4, 0, 0, {}, {"walk 0", "SetAiDelay 10"}, 1, 0},
                      {"5", 5, 0, 0, {}, {"OffF2D80 " + World::Who(target_) + " 30 1", "SetAiDelay 20"}, 1, 0},
                      {"10", 10, 0, 0, {}, {"skill 0"}, 1, 0},
                      {"11", 11, 0, 0, {}, {"skill 1"}, 1, 0},
                      {"13", 13, 0, 0, {}, {"skill 3"}, 1, 0},
                      {"14", 14, 0, 0, {}, {"skill 4"}, 1, 0},
                      {"draw: close with reach", 1, 0, 1, {Mod(100, 9)}, {"Idle 2"}, 5, 0},
                      {"draw: close without reach", 1, 0, 0, {Mod(100, 9)}, {"Idle 9"}, 10, 0},
                      {"draw: 14", 1, 0, 0, {Mod(100, 29)}, {"Idle 9"}, 14, 0},
                      {"draw: 13", 1, 0, 0, {Mod(100, 30), Mod(100, 19)}, {"Idle 9"}, 13, 0},
                      {"draw: 11", 1, 0, 0, {Mod(100, 30), Mod(100, 39)}, {"Idle 9"}, 11, 0},
                      {"draw: 12", 1, 0, 0, {Mod(100, 30), Mod(100, 59)}, {"Idle 9"}, 12, 0},
                      {"draw: none", 1, 0, 0, {Mod(100, 30), Mod(100, 60)}, {"Idle 9"}, 1, 0},
                  });
    // Players beyond 25 x +0x5C: closer first, without a draw.
    RunCases(990, {{"beyond the reach bar", 2, 0, 1, {}, {"Idle 2"}, 4, 0}},
             [](Unit* m) { MonsterDataOf(m)->classRecord->aiParameters[(0x5C - 0x56) / 2] = 19; });
}

// State 12 raises the maximum life of every living monster bucket head of the
// level by (stat 7 / 100) x class byte +0x19A, in 64 bits and held to 32.
TEST_F(LeverMonsters, SecondLeverGuardianRaisesTheLevelsMaximumLife) {
    target_ = Target();
    Unit* m = Lever(990);
    // The multiplier of the raise is set to 50 here.
    Record(m)->skillPercent = 50;
    Control(m)->state14 = 12;
    world().SetBaseStat(m, 7, 1099);
    Unit* other = Monster(500);
    // Its own 2,000,000,000 / 100 x 50 = 1,000,000,000 would bring it to 3,000,000,000, which is
    // past INT32_MAX, so the sum is held at INT32_MAX.
    world().SetBaseStat(other, 7, 2'000'000'000);
    Unit* dead = Monster(501);
    // Mode 12 excludes this monster from the raise, so its stat 7 stays at 1000.
    dead->mode = 12;
    world().SetBaseStat(dead, 7, 1000);
    Unit* elsewhere = Monster(502);
    // This monster is in level 9, outside the guardian's level, so it is not raised.
    world().Place(elsewhere, world().AddRoom(9, 9000, 9000), 9010, 9010);
    world().SetBaseStat(elsewhere, 7, 1000);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, target_)).orders, (OrderList{Skill(2, target_)}));
    // 1099 / 100 truncates to 10, so the raise is 10 x 50 = 500.
    EXPECT_EQ(Stat(m, 7), 1099 + 10 * 50);
    EXPECT_EQ(Stat(other, 7), INT32_MAX);
    EXPECT_EQ(Stat(dead, 7), 1000);
    EXPECT_EQ(Stat(elsewhere, 7), 1000);
}

TEST_F(LeverMonsters, ChargerStates) {
    target_ = Target();
    // The approach aims at the target's own position. (5120, 5110) is at squared distance 400 +
    // 100 = 500 from the charger at (5100, 5100).
    const std::string approach = "OffF2120 100 0 (5120, 5110)";
    // Index (0x5E - 0x56) / 2 = 4 sets the lead +0x5E to 5. With the target at 500, a first draw
    // of 14 still gives 10, 15 gives 11 and 24 gives 13. States 20 and 21 approach and then
    // continue as 13 and 14.
    RunCases(991,
             {
                 {"0", 0, 0, 0, {}, {"Idle 9"}, 12, 0},
                 {"4", 4, 0, 0, {}, {"walk 0", "SetAiDelay 10"}, 1, 0},
                 {"12", 12, 0, 0, {}, {"skill 2"}, 1, 0},
                 {"14", 14, 0, 0, {}, {"skill 4"}, 1, 0},
                 {"10", 10, 0, 0, {}, {approach}, 1, 0},
                 {"11 with reach", 11, 0, 1, {}, {"skill 1"}, 1, 0},
                 {"11 walking, step 2", 11, 2, 0, {}, {"walk 4", "SetAiDelay 10"}, 11, 3},
                 {"11 walking, step 3 ends", 11, 3, 0, {}, {"walk 4", "SetAiDelay 10"}, 1, 0},
                 {"13 with reach", 13, 0, 1, {}, {"skill 3"}, 1, 0},
                 {"13 walking, step 1", 13, 1, 0, {}, {"walk 4", "SetAiDelay 10"}, 13, 2},
                 {"13 walking, step 2 ends", 13, 2, 0, {}, {"walk 4", "SetAiDelay 10"}, 1, 0},
                 {"20", 20, 0, 0, {}, {approach}, 13, 0},
                 {"21", 21, 0, 0, {}, {approach}, 14, 0},
                 {"draw: 10", 1, 0, 0, {Mod(100, 9)}, {"Idle 9"}, 10, 0},
                 {"draw: 10 by the lead, far target", 1, 0, 0, {Mod(100, 14)}, {"Idle 9"}, 10, 0},
                 {"draw: 11", 1, 0, 0, {Mod(100, 15)}, {"Idle 9"}, 11, 0},
                 {"draw: 13", 1, 0, 0, {Mod(100, 24)}, {"Idle 9"}, 13, 0},
                 {"draw: 20", 1, 0, 0, {Mod(100, 30), Mod(100, 19)}, {"Idle 9"}, 20, 0},
                 {"draw: 21", 1, 0, 0, {Mod(100, 30), Mod(100, 39)}, {"Idle 9"}, 21, 0},
                 {"draw: 12", 1, 0, 0, {Mod(100, 30), Mod(100, 59)}, {"Idle 9"}, 12, 0},
                 {"draw: none", 1, 0, 0, {Mod(100, 30), Mod(100, 60)}, {"Idle 9"}, 1, 0},
             },
             [](Unit* m) { MonsterDataOf(m)->classRecord->aiParameters[(0x5E - 0x56) / 2] = 5; });
}

TEST_F(LeverMonsters, ChargerNearTargetFarPlayersAndNoTargetPath) {
    // A target within squared distance 200 takes the lead towards state 11.
    target_ = Target(5110, 5105);
    // (5110, 5105) is at squared distance 100 + 25 = 125, inside 200. First draws of 14 and 24
    // both give 11, where with the far target they gave 10 and 13.
    RunCases(991,
             {{"draw: 11 by the lead, near target", 1, 0, 0, {Mod(100, 24)}, {"Idle 9"}, 11, 0},
              {"draw: 11 without the far lead", 1, 0, 0, {Mod(100, 14)}, {"Idle 9"}, 11, 0}},
             [](Unit* m) { MonsterDataOf(m)->classRecord->aiParameters[(0x5E - 0x56) / 2] = 5; });
    // The near target leaves the scans, so the Target() below becomes the nearest player.
    target_->path = nullptr;

    // Far players start state 10 from any state but 10 and 14, with +0x1C cleared.
    target_ = Target();
    Unit* m = Lever(991);
    SetWord<0x56>(m, 100);
    Control(m)->state14 = 11;
    Control(m)->state1C = 77;
    // State 11 is abandoned for the approach of state 10. The sequence still returns to (1, 0) and
    // the kept 77 is cleared.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, target_)).orders,
              (OrderList{"OffF2120 100 0 (5120, 5110)"}));
    EXPECT_EQ(Control(m)->state1C, 0);
    EXPECT_EQ(Stored(m), std::make_pair(1, 0));
    // State 14 is exempt from the far-player restart and strikes with skill 4 instead.
    Control(m)->state14 = 14;
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, m, Context(m, target_)).orders, (OrderList{Skill(4, target_)}));

    // A target without a path: the approach idles.
    Unit* pathless = world().AddPlayer("Pathless");
    pathless->path = nullptr;
    Unit* n = Lever(991);
    Control(n)->state14 = 10;
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride133, n, Context(n, pathless)).orders, (OrderList{"Idle 9"}));
}

TEST_F(LeverMonsters, ABatchOfTurnsAllocatesNothing) {
    target_ = Target();
    Unit* monsters[] = {Lever(989), Lever(990), Lever(991)};
    MonsterAiContext* contexts[] = {Context(monsters[0], target_), Context(monsters[1], target_),
                                    Context(monsters[2], target_)};
    // Thirty rounds of three classes make 90 turns, matching the 90 orders the final check
    // expects.
    auto turns = [&]() {
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 3; ++j) MonsterAiOverride133(world().game(), monsters[j], contexts[j]);
    };
    // The seed makes the draws, and so the states visited, the same on every run.
    SeedRandom(7);
    turns();   // warm up: thunks bind on their first call
    const size_t before = Orders(monsters[0]).size() + Orders(monsters[1]).size() + Orders(monsters[2]).size();
    {
        testing::AllocationScope scope;
        turns();
        EXPECT_EQ(scope.count(), 0u);
    }
    // At least one order per turn means 30 x 3 = 90 new orders, all made while the scope counted
    // no allocation.
    EXPECT_GE(Orders(monsters[0]).size() + Orders(monsters[1]).size() + Orders(monsters[2]).size() - before, 90u);
}

}   // namespace
}   // namespace mrvn
