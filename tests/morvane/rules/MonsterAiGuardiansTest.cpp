// The scripted guardians of rows 53 and 72 with scripted rolls, draws and
// records: the stage guardians' ladders, invulnerability, dispatch states,
// their leave through the portal pair, the decision's weights; classes 747
// and 1093; the anchored guardian's leash and its three distance bands.
#include <algorithm>
#include <functional>
#include <tuple>

#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StatIds.h"
#include "tests/morvane/rules/MonsterAiTestSupport.h"
#include "tests/morvane/support/AllocationCounter.h"

namespace mrvn {
namespace {

using testing::DrawTest;
using testing::Mod;
using testing::OrderList;
using testing::Runs;
using testing::World;

// A draw check that accepts any value, for turns where a draw has to be scripted but its outcome
// does not change what the case asserts.
const DrawTest kAny = [](uint32_t) { return true; };
// Every invulnerability assertion in both fixtures reads this state through world().HasState, and
// the leash cases also put it on directly to start a guardian in its leashed state.
constexpr int32_t kInvulnerable = 8;   // the state SetMonsterInvulnerable puts on

// ---- row 53: the stage guardians ------------------------------------------------------------------

class StageGuardians : public testing::MonsterAiTest {
protected:
    // Every test starts at special-area stage 2, and cases that depend on the stage set it again
    // before creating their guardian; the three hooks are bound before any turn runs, so every
    // turn sees the same rules answer.
    void SetUp() override {
        MonsterAiTest::SetUp();
        game_ = world().game();
        // Stage 2 is below 5 and 6, so by default the stage-5 ladder rows and the stage-6
        // self-strengthening stay off, and the delay byte is doubled.
        game_->specialAreaStage = 2;
        // The monster classes' rules refuse no timed state; no state is a curse.
        void* rules = world().Allocate(8);
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [rules](int32_t) { return testing::ToWord(rules); });
        MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    }
    // A guardian at (5100, 5100) with skills 100 + k (modes 10 + k), delay
    // byte 9 (19 frames below stage 6 without a party bonus) and a far-player
    // word of 1000.
    Unit* Guardian(int32_t cls, int32_t life = 100, int32_t step = 0) {
        Unit* m = Monster(cls);
        SetSkills(m);
        // The third delay slot: at stage 2 with no party bonus it becomes 9 × 2 + 1 = 19, which
        // decisions idle in full and state 2 idles as half, 9.
        Record(m)->aiDelays[2] = 9;
        // The far-player word is compared with squared distances and a player must be strictly
        // beyond it: 30 units off gives 900, and (30, 1) off gives 901.
        SetWord<0x56>(m, 1000);
        SetLife(m, life);
        // The ladder counter holds the index of the last row taken, and a turn only considers rows
        // above it, so a step of 8 means every row is spent.
        world().SetBaseStat(m, kStatAiCounter, step);
        return m;
    }
    MonsterAiControl* Control(Unit* m) { return MonsterDataOf(m)->aiControl; }
    // state14 is the state the dispatcher runs this turn and state18 its step within that state;
    // after a turn state1C holds the state that ran, so the value seeded here only survives when
    // nothing is dispatched.
    void SetState(Unit* m, int32_t s, int32_t t = 0, int32_t u = 0) {
        Control(m)->state14 = s;
        Control(m)->state18 = t;
        Control(m)->state1C = u;
    }
    // Snapshot of the three control words compared as one value so a failure prints all of them: n
    // the next state, k its step, u the state that ran.
    struct Stored {
        int32_t n, k, u;
        bool operator==(const Stored&) const = default;
    };
    Stored StoredOf(Unit* m) { return {Control(m)->state14, Control(m)->state18, Control(m)->state1C}; }
    // A living supporting monster of the class in the guardian's room.
    Unit* Supporter(int32_t cls, int32_t mode = 1) {
        // Placed at (5150, 5150) beside the guardian, so it shares the guardian's level; cases
        // move it to a fresh room afterwards so it no longer counts for the next guardian.
        Unit* s = Monster(cls, 5150, 5150);
        s->mode = mode;
        return s;
    }
    // Formats the expected order for skill 100 + slot aimed at a point with no target unit, in
    // mode 10 + slot, matching the skills SetSkills gives the monster.
    std::string SkillAt(int slot, int32_t x, int32_t y) {
        return "UseSkill " + std::to_string(100 + slot) + " none (" + std::to_string(x) + ", " + std::to_string(y) +
               ") " + std::to_string(10 + slot);
    }

    GameInstance* game_ = nullptr;
};

TEST_F(StageGuardians, WithoutAPathNothingHappensAndWithoutPlayersItIdlesAndKeepsItsState) {
    // Class 936 is created first but only run later; it is written into a barrier slot, never into
    // the guardian slot that the 934 takes.
    Unit* placed = Guardian(936);
    Unit* m = Guardian(934);
    SetState(m, 12, 1, 40);
    // Without a path the override returns before any order or host run, yet the guardian slot has
    // already been written.
    m->path = nullptr;
    Turn turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m));
    EXPECT_TRUE(turn.orders.empty());
    EXPECT_TRUE(turn.hostRuns.empty());
    EXPECT_EQ(StoredOf(m), (Stored{12, 1, 40}));
    EXPECT_EQ(game_->guardian, m);   // the slot is written first

    // Players the scan does not see: flagged, dead, in another level, without a path.
    Unit* flagged = Target(5110, 5100);
    // A player carrying flag 0x10000 is skipped by the scan, and so are the dead one, the one in
    // level 7 and the one without a path.
    flagged->flags |= 0x10000;
    Unit* dead = Target(5110, 5100);
    dead->mode = 17;
    world().Place(Target(), world().AddRoom(7, 9000, 9000), 9010, 9010);
    Target()->path = nullptr;
    SetState(placed, 12, 1, 40);
    turn = Run(&MrvnEdge_MonsterAiOverride53, placed, Context(placed));
    // With no visible player the guardian only idles, and the stored 12/1/40 is left exactly as it
    // was.
    EXPECT_EQ(turn.orders, OrderList{"Idle 25"});
    EXPECT_EQ(StoredOf(placed), (Stored{12, 1, 40}));
    EXPECT_EQ(game_->barriers[0], placed);   // class 936 has the second slot
    EXPECT_EQ(game_->guardian, m);

    // One player it sees becomes the target: state 12 is skill 2 on it.
    Unit* seen = Target(5300, 5300);
    // Moving this player into the guardian's room at (5130, 5100) makes it the one player the scan
    // sees.
    world().Place(seen, room_, 5130, 5100);
    MonsterAiContext* context = Context(placed);
    turn = Run(&MrvnEdge_MonsterAiOverride53, placed, context);
    // Stored state 12 fires skill 2 at the newly chosen target, then stores state 1 at step 0 and
    // records 12 as the state that ran.
    EXPECT_EQ(turn.orders, OrderList{Skill(2, seen)});
    EXPECT_EQ(context->target, seen);
    EXPECT_EQ(StoredOf(placed), (Stored{1, 0, 12}));
}

// Life held at 10 percent turn after turn (the blow that took it there and
// every one after): each row fires once, from the top, one per turn; the
// rows that restore life restore it before the next blow.
TEST_F(StageGuardians, LadderRowsFireOnceEachFromTheTop) {
    // step is the counter expected after the turn, ran the state recorded in state1C, and
    // lifeAfter the life percent the turn leaves behind.
    struct Rung {
        int32_t step;
        int32_t ran;
        int32_t lifeAfter;
    };
    struct Case {
        int32_t cls;
        uint8_t stage;
        std::vector<Rung> rungs;
    };
    // Dispatch rows run the state stored by the turn before (state 0 first,
    // then the decision of state 1 or the state it chose).
    const Case cases[] = {
        {933, 2, {{1, 0, 10}, {2, 32, 10}, {3, 33, 70}, {4, 1, 10}, {5, 33, 50}, {6, 1, 10}, {7, 33, 30}, {8, 6, 15}}},
        {935, 5, {{1, 0, 10}, {2, 32, 10}, {3, 33, 70}, {4, 1, 10}, {5, 33, 50}, {6, 1, 10}, {7, 33, 30}, {8, 1, 10}}},
        {934,
         2,
         {{1, 31, 90}, {2, 41, 10}, {3, 31, 70}, {4, 41, 10}, {5, 31, 50}, {6, 41, 10}, {7, 31, 30}, {8, 6, 15}}},
        {936, 2, {{2, 41, 10}, {4, 41, 10}, {6, 41, 10}, {8, 6, 15}}},
        {936, 5, {{2, 41, 10}, {4, 41, 10}, {6, 41, 10}, {8, 41, 10}}},
    };
    for (const Case& c : cases) {
        game_->specialAreaStage = c.stage;
        Unit* m = Guardian(c.cls);
        // Decisions draw both rolls: 99 takes the last weight (state 10).
        SetState(m, 0);
        int turnNumber = 0;
        for (const Rung& rung : c.rungs) {
            SCOPED_TRACE(std::to_string(c.cls) + " stage " + std::to_string(c.stage) + " turn " +
                         std::to_string(++turnNumber));
            // Life is reset to 10 before every turn so each remaining row's threshold is crossed;
            // a row that restores life shows its value in lifeAfter before this reset.
            SetLife(m, 10);
            ScriptRolls({99, 99});
            // Four accepting draws cover whatever draws the dispatched state of that turn
            // consumes.
            ScriptRand({kAny, kAny, kAny, kAny});
            // The leave's state 6 would send the guardian on: keep each turn at its first step.
            Control(m)->state18 = 0;
            Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
            EXPECT_EQ(Stat(m, kStatAiCounter), rung.step);
            EXPECT_EQ(Control(m)->state1C, rung.ran);
            EXPECT_EQ(D2COMMON_GetUnitLifePercent(m), rung.lifeAfter);
            if (Control(m)->state14 == 6) Control(m)->state14 = 1;   // not the leave again: the next rung
        }
        // Every row has fired: the next turn takes none.
        SetLife(m, 10);
        ScriptRolls({99, 99});
        Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
        // With every row spent, a further turn at 10 percent leaves the counter at 8.
        EXPECT_EQ(Stat(m, kStatAiCounter), 8) << c.cls;
    }
}

TEST_F(StageGuardians, LadderRowsByLifeStepAndStage) {
    struct Case {
        const char* what;
        int32_t cls;
        uint8_t stage;
        int32_t life, step;
        int32_t stepAfter;
        int32_t ran;   // the stored +0x1C; 2 when the dispatch ran state 2
    };
    // Thresholds are strict: 90 does not take the 90 row and 89 does. The 20 row at 18 percent
    // needs stage 5, and at 14 percent stage 5 dispatches while stage 4 leaves through state 6.
    const Case cases[] = {
        {"90 is not below 90", 933, 2, 90, 0, 0, 2},
        {"89 takes the first row", 933, 2, 89, 0, 1, 2},
        {"a row taken stays taken", 933, 2, 85, 1, 1, 2},
        {"class 936 passes the 934-only row", 936, 2, 85, 0, 0, 2},
        {"the first row of a lower life", 936, 2, 75, 0, 2, 41},
        {"18 percent below stage 5: no row", 933, 2, 18, 7, 7, 2},
        {"18 percent from stage 5: the 20 row", 933, 5, 18, 7, 8, 2},
        {"18 percent from stage 5, class 934: state 41", 934, 5, 18, 7, 8, 41},
        {"14 percent from stage 5 dispatches", 935, 5, 14, 7, 8, 2},
        {"14 percent below stage 5 leaves", 935, 4, 14, 7, 8, 6},
        {"all rows taken", 934, 4, 5, 8, 8, 2},
    };
    for (const Case& c : cases) {
        game_->specialAreaStage = c.stage;
        Unit* m = Guardian(c.cls, c.life, c.step);
        // State 2 is stored before each turn, so state1C reads 2 when a taken row only advanced
        // the counter and another state when the row chose what ran.
        SetState(m, 2);
        Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
        EXPECT_EQ(Stat(m, kStatAiCounter), c.stepAfter) << c.what;
        EXPECT_EQ(Control(m)->state1C, c.ran) << c.what;
    }
}

TEST_F(StageGuardians, InvulnerableByStageStateAndSupporters) {
    struct Case {
        const char* what;
        int32_t cls;
        uint8_t stage;
        int32_t state;
        std::vector<int32_t> supporters;   // in the guardian's level, alive, in bucket order
        bool invulnerable;
    };
    // A 934 counts a living 938 only at stage 1 and a 968 only from stage 5, while states 31 and
    // 33 make it invulnerable with no supporter; 933, 935 and 936 each count their own class, 936
    // only from stage 5.
    const Case cases[] = {
        {"934 at stage 1 with 938", 934, 1, 2, {938}, true},
        {"934 at stage 1 in state 31", 934, 1, 31, {}, true},
        {"934 at stage 1 alone", 934, 1, 2, {968}, false},
        {"934 at stage 3 with 968", 934, 3, 2, {968}, false},
        {"934 at stage 5 with 968", 934, 5, 2, {968}, true},
        {"934 at stage 5 with 938", 934, 5, 2, {938}, false},
        {"934 at stage 5 in state 33", 934, 5, 33, {}, true},
        {"933 at stage 2 with 969", 933, 2, 2, {969}, true},
        {"935 at stage 3 with 1107", 935, 3, 2, {1107}, true},
        {"933 at stage 2 in state 33", 933, 2, 33, {}, true},
        {"933 at stage 2 alone", 933, 2, 2, {}, false},
        {"936 at stage 4 with 1106", 936, 4, 2, {1106}, false},
        {"936 at stage 5 with 1106", 936, 5, 2, {1106}, true},
        {"the scan stops at 938 before 968", 933, 2, 2, {938, 968}, false},
        {"968 before 938", 933, 2, 2, {968, 938}, true},
    };
    for (const Case& c : cases) {
        game_->specialAreaStage = c.stage;
        Unit* m = Guardian(c.cls);
        SetState(m, c.state);
        std::vector<Unit*> made;
        for (int32_t cls : c.supporters) made.push_back(Supporter(cls));
        Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
        EXPECT_EQ(world().HasState(m, kInvulnerable), c.invulnerable) << c.what;
        // Moving the supporters into room 40's level keeps them from counting for the next case's
        // guardian.
        for (Unit* s : made) world().Place(s, world().AddRoom(40, 40000, 40000), 40010, 40010);
    }
}

TEST_F(StageGuardians, SupportersThatDoNotCount) {
    struct Case {
        const char* what;
        int32_t guardian;
        uint8_t stage;
        int32_t cls, mode;
        bool elsewhere, pathless;
    };
    // 934 at stage 1 counts G (938), 933 counts H (968).
    const Case cases[] = {
        {"a dead 938", 934, 1, 938, 12, false, false},
        {"a 938 without a path", 934, 1, 938, 1, false, true},
        {"a 938 in another level", 934, 1, 938, 1, true, false},
        {"a dead 968", 933, 2, 968, 12, false, false},
        {"a 968 without a path", 933, 2, 968, 1, false, true},
        {"a 968 in another level", 933, 2, 968, 1, true, false},
    };
    for (const Case& c : cases) {
        game_->specialAreaStage = c.stage;
        Unit* m = Guardian(c.guardian);
        SetState(m, 2);
        Unit* s = Supporter(c.cls, c.mode);
        // Room 40 is a different level from the guardian's, which alone is enough for the
        // supporter to be ignored.
        if (c.elsewhere) world().Place(s, world().AddRoom(40, 40000, 40000), 40010, 40010);
        Path* path = s->path;
        if (c.pathless) s->path = nullptr;
        Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
        EXPECT_FALSE(world().HasState(m, kInvulnerable)) << c.what;
        // The path is restored and the supporter moved to level 41, so the next case starts with
        // only its own supporter near the guardian.
        s->path = path;
        world().Place(s, world().AddRoom(41, 41000, 41000), 41010, 41010);
    }
}

// Dead monsters of classes 340 to 343 in the level go; the scan does not read
// one again and goes on with the next bucket head, so a 938 the removal
// brought to the front of the same bucket is not seen on this turn.
TEST_F(StageGuardians, DeadSupportersAreRemovedAndNotReadAgain) {
    game_->specialAreaStage = 1;
    Unit* m = Guardian(934);
    SetState(m, 2);
    // 340 and 343 are dead in the guardian's level and are removed; a living 341, a dead 344
    // outside 340 to 343 and a dead 342 in another level all stay.
    Unit* dead340 = Supporter(340, 12);
    Unit* dead343 = Supporter(343, 12);
    Unit* alive341 = Supporter(341, 1);
    Unit* dead344 = Supporter(344, 12);
    Unit* dead342Elsewhere = Supporter(342, 12);
    world().Place(dead342Elsewhere, world().AddRoom(40, 40000, 40000), 40010, 40010);
    // A 938 chained behind the dead 340 in the 340's bucket.
    Unit* behind = Supporter(938);
    // Unlinks the 938 from the head of its own bucket and splices it in right after the dead 340,
    // so removing the 340 makes it the head of that bucket.
    Unit** ownSlot = &game_->monsterBuckets[behind->unitId & 127];
    ASSERT_EQ(*ownSlot, behind);
    *ownSlot = behind->hashNext;
    behind->hashNext = dead340->hashNext;
    dead340->hashNext = behind;

    Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
    const auto& removed = world().removed();
    auto gone = [&](Unit* u) { return std::find(removed.begin(), removed.end(), u) != removed.end(); };
    EXPECT_TRUE(gone(dead340));
    EXPECT_TRUE(gone(dead343));
    EXPECT_FALSE(gone(alive341));
    EXPECT_FALSE(gone(dead344));
    EXPECT_FALSE(gone(dead342Elsewhere));
    // After the removal the 938 heads the 340's bucket, which the scan has already passed on this
    // turn.
    EXPECT_EQ(game_->monsterBuckets[dead340->unitId & 127], behind);
    EXPECT_FALSE(world().HasState(m, kInvulnerable));   // G not seen this turn
    SetState(m, 2);
    // On the next turn the 938 heads its bucket: G, and class 934 at stage 1 is invulnerable.
    Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
    EXPECT_TRUE(world().HasState(m, kInvulnerable));
}

// A nearest player beyond the far-player word becomes the target and the
// guardian invulnerable, whatever the context held.
TEST_F(StageGuardians, AFarNearestPlayerIsTakenAsTargetAndMakesItInvulnerable) {
    Unit* m = Guardian(933);
    // A far-player word of 900: the nearest player's squared distance has to exceed it.
    SetWord<0x56>(m, 900);
    Unit* elsewhere = Target();
    // The context's target is moved to another level, so it is not the nearest player the scan
    // finds.
    world().Place(elsewhere, world().AddRoom(40, 40000, 40000), 40010, 40010);
    Unit* far = Target(5130, 5100);   // 900: not beyond
    SetState(m, 10);
    MonsterAiContext* context = Context(m, elsewhere);
    // With no player beyond 900, state 10 fires skill 0 at the context's own target and the
    // guardian stays vulnerable.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, context).orders, OrderList{Skill(0, elsewhere)});
    EXPECT_FALSE(world().HasState(m, kInvulnerable));
    world().Place(far, room_, 5130, 5101);   // 901
    SetState(m, 10);
    // At 901 the far player replaces the context's target, takes skill 0 and makes the guardian
    // invulnerable in the same turn.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, context).orders, OrderList{Skill(0, far)});
    EXPECT_EQ(context->target, far);
    EXPECT_TRUE(world().HasState(m, kInvulnerable));
}

TEST_F(StageGuardians, FromStage6TheGuardianStrengthensItselfOnce) {
    // Records up to 500 are made so that record 485 exists to be configured.
    world().MakeSkillRecords(500);
    SkillRecord* skill = GetSkillRecord(485);
    ASSERT_NE(skill, nullptr);
    // Calc 11 gives the length, calc 12 the value of the first aura stat (stat 2), and the list
    // goes on under state 103.
    skill->auraLengthCalc = 11;
    skill->auraStatCalcs[0] = 12;
    skill->auraStats[0] = 2;
    skill->auraTargetState = 103;
    world().SetSkillCalc(485, 11, 250);
    // Calc 12 returns 34 + level, so at level 1 stat 2 reads 35; calc 11 returns 250, so from
    // frame 1000 the list expires at 1250.
    world().SetSkillCalc(485, 12, [](Unit*, int32_t level) { return 34 + level; });
    game_->frame = 1000;
    // Stage 5 gets no list, while stages 6 and 7 each get one on a fresh guardian.
    for (uint8_t stage : {5, 6, 7}) {
        game_->specialAreaStage = stage;
        Unit* m = Guardian(935);
        SetState(m, 2);
        Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
        StatList* list = D2COMMON_GetStatListByState(m, 103);
        EXPECT_EQ(list != nullptr, stage >= 6) << int{stage};
        if (list == nullptr) continue;
        EXPECT_EQ(D2COMMON_GetUnitStat(m, 2, 0), 35) << int{stage};   // level 1
        EXPECT_EQ(list->expiryFrame, 1250) << int{stage};
        // With the state's list on it, the next turn evaluates nothing again.
        const size_t evaluated = world().Calls(acc::D2COMMON_EvaluateSkillCalc).calls().size();
        SetState(m, 2);
        Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
        EXPECT_EQ(world().Calls(acc::D2COMMON_EvaluateSkillCalc).calls().size(), evaluated) << int{stage};
    }
}

// Every dispatch state at full life (no ladder row): its orders and what it stores.
TEST_F(StageGuardians, DispatchStates) {
    struct Case {
        const char* what;
        int32_t cls;
        int32_t state, step;
        int32_t life;
        bool withG;
        std::vector<DrawTest> draws;   // rand
        std::vector<int32_t> rolls;
        std::function<OrderList(Unit* t)> orders;
        int32_t n, k;
        // phaseAfter and flagAfter are only checked when not -1; hazardAfter is the expected
        // mapEventSwitch and host marks the cases where host function 53 ran.
        int32_t phaseAfter = -1;   // stat 447, -1: not checked
        int32_t flagAfter = -1;    // stat 448
        int hazardAfter = 0;
        bool host = false;
    };
    // t stands at (5120, 5110); the safe point of stage 2 is (18284, 13759).
    const Case cases[] = {
        {"0", 933, 0, 0, 100, false, {}, {}, [](Unit*) { return OrderList{"SetAiDelay 62"}; }, 1, 0},
        {"2", 933, 2, 0, 100, false, {}, {}, [](Unit*) { return OrderList{"Idle 9"}; }, 1, 0, -1, 0},
        {"3", 933, 3, 0, 100, false, {Mod(5, 3)}, {}, [](Unit*) { return OrderList{"OffF1B10 8"}; }, 1, 0, -1, 0},
        {"4: the host function",
         933,
         4,
         0,
         100,
         false,
         {},
         {},
         [](Unit*) { return OrderList{}; },
         1,
         0,
         -1,
         -1,
         0,
         true},
        {"5 with G", 933, 5, 0, 100, true, {}, {}, [this](Unit* t) { return OrderList{Skill(0, t)}; }, 1, 0, -1, 0},
        {"5 at the target",
         934,
         5,
         1,
         100,
         false,
         {Mod(16, 3), Mod(16, 12)},
         {},
         [this](Unit*) { return OrderList{SkillAt(7, 5115, 5114)}; },
         1,
         0,
         -1,
         0},
        {"5 below half life spreads wider",
         934,
         5,
         0,
         49,
         false,
         {Mod(16, 3), Mod(16, 12), Mod(32, 0), Mod(32, 28)},
         {},
         [this](Unit*) { return OrderList{SkillAt(7, 5099, 5126)}; },
         1,
         0},
        {"5 at half life",
         934,
         5,
         0,
         50,
         false,
         {Mod(16, 3), Mod(16, 12)},
         {},
         [this](Unit*) { return OrderList{SkillAt(7, 5115, 5114)}; },
         1,
         0},
        {"5, step 1, class 933",
         933,
         5,
         1,
         100,
         false,
         {Mod(16, 8), Mod(16, 8)},
         {},
         [this](Unit*) {
             return OrderList{SkillAt(7, 5120, 5110), "SetAiDelay 5"};
         },
         11,
         0,
         -1,
         0},
        {"6, class 935", 935, 6, 0, 100, false, {}, {}, [](Unit*) { return OrderList{}; }, 1, 0},
        {"10", 933, 10, 0, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(0, t)}; }, 1, 0},
        {"16", 934, 16, 0, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(6, t)}; }, 1, 0},
        {"17", 933, 17, 0, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(7, t)}; }, 1, 0},
        {"17 with G", 934, 17, 0, 100, true, {}, {}, [](Unit*) { return OrderList{}; }, 1, 0},
        {"30", 933, 30, 0, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(6, t)}; }, 1, 0, 30},
        {"32", 936, 32, 0, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(6, t)}; }, 1, 0, 32},
        {"31, step 0",
         934,
         31,
         0,
         100,
         false,
         {},
         {},
         [this](Unit*) { return OrderList{SkillAt(7, 18284, 13759)}; },
         31,
         1},
        {"31, step 1", 934, 31, 1, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(6, t)}; }, 10, 0, 31},
        {"31, step 2", 934, 31, 2, 100, false, {}, {}, [](Unit*) { return OrderList{}; }, 31, 0},
        {"40, step 0",
         933,
         40,
         0,
         100,
         false,
         {Mod(16, 0), Mod(16, 15)},
         {},
         [this](Unit*) {
             return OrderList{SkillAt(7, 5112, 5117), "SetAiDelay 5"};
         },
         40,
         1,
         -1,
         0},
        {"40, step 3",
         933,
         40,
         3,
         100,
         false,
         {},
         {},
         [this](Unit* t) { return OrderList{Skill(0, t)}; },
         40,
         4,
         -1,
         0},
        {"40, step 4",
         933,
         40,
         4,
         100,
         false,
         {Mod(16, 8), Mod(16, 8)},
         {},
         [this](Unit*) {
             return OrderList{SkillAt(7, 5120, 5110), "SetAiDelay 5"};
         },
         40,
         5},
        {"40, step 5", 933, 40, 5, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(0, t)}; }, 5, 0, -1, 0},
        {"40, step 6", 933, 40, 6, 100, false, {}, {}, [](Unit*) { return OrderList{}; }, 40, 0, -1, 0},
        {"41, step 0",
         936,
         41,
         0,
         100,
         false,
         {},
         {},
         [this](Unit*) { return OrderList{SkillAt(7, 18284, 13759)}; },
         41,
         1},
        {"41, step 1", 936, 41, 1, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(5, t)}; }, 41, 2},
        {"41, step 2", 936, 41, 2, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(2, t)}; }, 41, 3},
        {"41, step 3, roll below the first two weights",
         936,
         41,
         3,
         100,
         false,
         {},
         {29},
         [this](Unit* t) {
             return OrderList{Skill(1, t), "SetAiDelay 28"};
         },
         41,
         4,
         -1,
         -1,
         1},
        {"41, step 4, roll at them",
         936,
         41,
         4,
         100,
         false,
         {},
         {30},
         [this](Unit* t) {
             return OrderList{Skill(4, t), "SetAiDelay 28"};
         },
         41,
         5,
         -1,
         -1,
         1},
        {"41, step 5, roll at all three",
         936,
         41,
         5,
         100,
         false,
         {},
         {60},
         [this](Unit* t) {
             return OrderList{Skill(0, t), "SetAiDelay 28"};
         },
         41,
         6,
         -1,
         -1,
         1},
        {"41, step 6", 936, 41, 6, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(3, t)}; }, 5, 0},
        {"42, step 0", 933, 42, 0, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(2, t)}; }, 1, 0},
        {"42, step 1", 933, 42, 1, 100, false, {}, {}, [this](Unit* t) { return OrderList{Skill(2, t)}; }, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* m = Guardian(c.cls, c.life, c.life < 100 ? 8 : 0);   // every ladder row taken
        // Calc 0 of skill 102 returns 10 for every case.
        world().SetSkillCalc(102, 0, 10);
        SetWord<0x62>(m, 20);
        SetWord<0x64>(m, 10);
        SetWord<0x66>(m, 30);
        Record(m)->skillPercent = 3;
        // The flag starts at 7, so cases that check flagAfter see whether a state cleared it or
        // set it.
        world().SetBaseStat(m, kStatAiFlag, 7);
        // The switch starts at 1: most states leave it at 0, and only state 41 at steps 3 to 5
        // leaves it at 1.
        game_->mapEventSwitch = 1;
        Unit* t = Target();
        Unit* g = c.withG ? Supporter(938) : nullptr;
        // The previous-state word is seeded with 77, so finding the case's state there shows the
        // dispatcher recorded what ran.
        SetState(m, c.state, c.step, 77);
        ScriptRand(c.draws.empty() ? std::vector<DrawTest>{kAny} : c.draws);
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t));
        EXPECT_EQ(turn.orders, c.orders(t));
        EXPECT_EQ(turn.hostRuns, c.host ? Host(53) : Runs{});
        EXPECT_EQ(StoredOf(m), (Stored{c.n, c.k, c.state}));
        if (c.phaseAfter >= 0) {
            EXPECT_EQ(Stat(m, kStatAiPhase), c.phaseAfter);
        }
        if (c.flagAfter >= 0) {
            EXPECT_EQ(Stat(m, kStatAiFlag), c.flagAfter);
        }
        EXPECT_EQ(game_->mapEventSwitch, c.hazardAfter);
        // Each case scripts exactly the rolls its state consumes, so an unused roll would mean a
        // different branch ran.
        EXPECT_TRUE(RollsUsedUp());
        // At full life with no counted supporter, only state 0 makes the guardian invulnerable.
        EXPECT_EQ(world().HasState(m, kInvulnerable), c.state == 0);
        if (g != nullptr) world().Place(g, world().AddRoom(40, 40000, 40000), 40010, 40010);
    }
}

TEST_F(StageGuardians, State5WithoutATargetPathIdles) {
    Unit* m = Guardian(933);
    Unit* t = Target();
    MonsterAiContext* context = Context(m, t);
    // The path is cleared after the context is built, so the context still holds this target.
    t->path = nullptr;
    SetState(m, 5, 1);
    world().SetBaseStat(m, kStatAiFlag, 4);
    // Without a target path state 5 only idles, stores state 1 at step 0 and clears the flag from
    // 4 to 0.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, context).orders, OrderList{"Idle 19"});
    EXPECT_EQ(StoredOf(m), (Stored{1, 0, 5}));
    EXPECT_EQ(Stat(m, kStatAiFlag), 0);
}

TEST_F(StageGuardians, State42PutsTheSkillsStateOnTheTargetAndNeedsItsRecord) {
    Unit* m = Guardian(935);
    // With this value the calcs see level 4, as the expiry of frame + 400 shows.
    Record(m)->skillPercent = 4;
    SkillRecord* skill = GetSkillRecord(102);
    skill->auraLengthCalc = 21;
    skill->auraStatCalcs[0] = 22;
    skill->auraStats[0] = 0;
    skill->auraTargetState = 60;
    // Length 100 × level gives 400 frames at level 4, and the stat value level + 1 gives 5.
    world().SetSkillCalc(102, 21, [](Unit*, int32_t level) { return 100 * level; });
    world().SetSkillCalc(102, 22, [](Unit*, int32_t level) { return level + 1; });
    Unit* t = Target();
    SetState(m, 42, 1);
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t)).orders, OrderList{Skill(2, t)});
    StatList* list = D2COMMON_GetStatListByState(t, 60);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->expiryFrame, static_cast<int32_t>(game_->frame) + 400);   // level 4
    EXPECT_EQ(D2COMMON_GetUnitStat(t, 0, 0), 5);
    EXPECT_EQ(StoredOf(m), (Stored{5, 1, 42}));

    Unit* missing = Guardian(936);
    // With no record for skill 5000, state 42 issues nothing and leaves the stored 42/1/9
    // untouched.
    Record(missing)->skills[2] = 5000;   // no such skill record
    SetState(missing, 42, 1, 9);
    EXPECT_TRUE(Run(&MrvnEdge_MonsterAiOverride53, missing, Context(missing, t)).orders.empty());
    EXPECT_EQ(StoredOf(missing), (Stored{42, 1, 9}));
}

TEST_F(StageGuardians, StatesNotListedTakeTheDecision) {
    // Each value, -1 included, has no dispatch row, so the turn takes the decision, which with
    // rolls 99 and 99 stores state 10 at step 0 and idles 19.
    for (int32_t state : {1, 7, 18, 29, 34, 39, 43, -1}) {
        Unit* m = Guardian(934);
        SetState(m, state, 3);
        ScriptRolls({99, 99});
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target())).orders, OrderList{"Idle 19"}) << state;
        EXPECT_EQ(StoredOf(m), (Stored{10, 0, state})) << state;
        EXPECT_TRUE(RollsUsedUp()) << state;
    }
}

// The leave of a guardian below 15 percent at stage 1 or 3, turn by turn as
// the stored state and step carry it: supporters sent away, the portal pair
// from the safe point to the next level, four units aside, then the host's
// removal, after which nothing of the guardian is written.
TEST_F(StageGuardians, TheLeaveOpensThePortalPairAndEndsWithTheHostsRemoval) {
    world().MakeLevelRecords(200);
    // The area room in level 161 spans (18000, 13500) by 600 × 1400, enclosing both safe points
    // and the guardian.
    Room* area = world().AddRoom(161, 18000, 13500, 600, 1400);
    Room* second = world().AddRoom(162, 30000, 30000, 100, 100);
    Room* third = world().AddRoom(163, 31000, 31000, 100, 100);
    // Each level's preset places the far end of the portal pair in that level's room.
    world().SetPreset(162, 0, 30050, 30060);
    world().SetPreset(163, 0, 31050, 31060);
    struct Case {
        uint8_t stage;
        int32_t toLevel;
        Room* toRoom;
        int32_t safeX, safeY;
        uint8_t stageAfter;
    };
    // Stage 1 leaves to level 162 and becomes stage 2; stage 3 leaves to level 163 and becomes
    // stage 4.
    const Case cases[] = {{1, 162, second, 18284, 13759, 2}, {3, 163, third, 18387, 14667, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.stage});
        game_->specialAreaStage = c.stage;
        // Every row is spent (step 8), so at 10 percent it is the stage of 1 or 3 that forces
        // state 6 on this turn.
        Unit* m = Guardian(933, 10, 8);
        world().Place(m, area, 18300, 13800);
        Unit* t = Target();
        world().Place(t, area, 18310, 13800);
        std::vector<Unit*> going, staying;
        // All eight classes are sent a removal request, even the one in another level; a dead 938
        // and a 940 get no order.
        for (int32_t cls : {938, 937, 939, 966, 968, 969, 1106, 1107}) going.push_back(Supporter(cls));
        staying.push_back(Supporter(938, 12));
        staying.push_back(Supporter(940));
        world().Place(going[3], world().AddRoom(50, 50000, 50000), 50010, 50010);   // any level
        SetState(m, 2);

        // Turn 1: state 6 at its first step.
        ScriptRand({kAny});
        Turn turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t));
        // The first step aims skill 7 four units right of the safe point and makes the guardian
        // invulnerable.
        EXPECT_EQ(turn.orders, OrderList{SkillAt(7, c.safeX + 4, c.safeY)});
        EXPECT_EQ(StoredOf(m), (Stored{6, 1, 6}));
        EXPECT_TRUE(world().HasState(m, kInvulnerable));
        for (Unit* u : going) EXPECT_EQ(world().Orders(u), OrderList{"Request 0 none"}) << World::Who(u);
        for (Unit* u : staying) EXPECT_TRUE(world().Orders(u).empty()) << World::Who(u);

        // Turn 2: the portal pair.
        const size_t madeBefore = world().created().size();
        turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t));
        // Skill 6 at the safe point with delay 25; the near portal (class 585) stands at the safe
        // point and the far one (587) in the next level's room.
        EXPECT_EQ(turn.orders, (OrderList{SkillAt(6, c.safeX, c.safeY), "SetAiDelay 25"}));
        EXPECT_EQ(game_->specialAreaStage, c.stageAfter);
        Unit* a = nullptr;
        Unit* b = nullptr;
        for (size_t i = madeBefore; i < world().created().size(); ++i) {
            Unit* made = world().created()[i].unit;
            if (made != nullptr && made->classId == 585) a = made;
            if (made != nullptr && made->classId == 587) b = made;
        }
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        int32_t x = 0, y = 0;
        World::PositionOf(a, &x, &y);
        EXPECT_EQ(std::make_tuple(a->path->room, x, y), std::make_tuple(area, c.safeX, c.safeY));
        EXPECT_EQ(b->path->room, c.toRoom);
        // The near portal's owner id is the far portal's unit id, which links the pair.
        EXPECT_EQ(a->ownerId, b->unitId);
        EXPECT_EQ(Stat(m, kStatAiPhase), 0);
        EXPECT_EQ(StoredOf(m), (Stored{6, 2, 6}));

        // Turn 3: four units aside (the stage has moved on: no longer forced).
        turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t));
        // From (18300, 13800) the guardian walks four units left to 18296 and waits 50.
        EXPECT_EQ(turn.orders, (OrderList{"MoveTo 2 (18296, 13800) none 1 4", "SetAiDelay 50"}));
        EXPECT_EQ(StoredOf(m), (Stored{6, 3, 6}));

        // Turn 4: the host's removal, and nothing of the guardian written after it.
        world().SetBaseStat(m, kStatAiPhase, 99);
        turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t));
        EXPECT_EQ(turn.orders, OrderList{"Request 0 none"});
        EXPECT_NE(m->flags & kUnitFlagRemovalRequested, 0u);
        EXPECT_EQ(StoredOf(m), (Stored{6, 3, 6}));
        EXPECT_EQ(Stat(m, kStatAiPhase), 99);
        EXPECT_EQ(Stat(m, kStatAiCounter), 8);
        // Moving every unit out keeps the first case's units out of the second case's scans.
        Room* away = world().AddRoom(60, 60000, 60000);
        for (Unit* u : going) world().Place(u, away, 60010, 60010);
        for (Unit* u : staying) world().Place(u, away, 60010, 60010);
        world().Place(m, away, 60020, 60020);
    }
}

TEST_F(StageGuardians, DecisionWeights) {
    struct Case {
        const char* what;
        int32_t cls;
        int32_t flag;      // stat 448 before (C)
        int32_t ranLast;   // U
        int32_t step;      // A
        bool withG;
        bool farPlayer;   // a second player at 1170, beyond the word, below 1500
        std::vector<int32_t> rolls;
        int32_t n, k;
        int32_t flagAfter;
    };
    // Words: +0x5A 50, +0x5C 7, +0x5E 200, +0x60 300, +0x62 10, +0x64 20,
    // +0x66 30, +0x68 15, +0x6A 10. W = 50 + C.
    const Case cases[] = {
        {"far players, 933 after 5", 933, 0, 5, 0, false, true, {}, 5, 0, 0},
        {"far players, 935 after 11", 935, 0, 11, 0, false, true, {}, 5, 0, 0},
        {"far players, 933 after 42", 933, 0, 42, 0, false, true, {}, 5, 0, 0},
        {"far players, 933 after 10", 933, 0, 10, 0, false, true, {}, 42, 1, 0},
        {"far players, 936", 936, 0, 10, 0, false, true, {}, 5, 0, 0},
        {"far players with G: the rolls", 934, 0, 10, 0, true, true, {3, 0}, 12, 0, 100},
        {"r1 3 below 200 / 50", 934, 0, 0, 0, false, false, {3, 99}, 2, 0, 0},
        {"r1 4 at 200 / 50", 933, 0, 0, 0, false, false, {4, 99}, 3, 0, 0},
        {"r1 9 below 500 / 50", 933, 0, 0, 0, false, false, {9, 99}, 3, 0, 0},
        {"r1 10 at 500 / 50", 935, 0, 0, 0, false, false, {10, 0}, 5, 0, 0},
        {"r1 49 below W", 936, 0, 0, 0, false, false, {49, 0}, 5, 0, 0},
        {"C 30: W 80, 200 / 80 is 2", 934, 30, 0, 0, false, false, {2, 99}, 3, 0, 30},
        {"C 30: 500 / 80 is 6", 934, 30, 0, 0, false, false, {6, 99}, 5, 0, 30},
        {"C 30: 5 below 6", 934, 30, 0, 0, false, false, {5, 99}, 3, 0, 30},
        {"r1 below W with G", 934, 0, 0, 0, true, false, {0, 60}, 10, 0, 100},
        {"934, r2 9", 934, 0, 0, 0, false, false, {50, 9}, 12, 0, 7},
        {"934, r2 10", 934, 0, 0, 0, false, false, {50, 10}, 11, 0, 7},
        {"936, r2 29", 936, 0, 0, 0, false, false, {50, 29}, 11, 0, 7},
        {"936, r2 30", 936, 0, 0, 0, false, false, {50, 30}, 14, 0, 7},
        {"934, r2 30 with G", 934, 0, 0, 0, true, false, {50, 30}, 10, 0, 100},
        {"934, r2 59", 934, 0, 0, 0, false, false, {50, 59}, 14, 0, 7},
        {"934, r2 60", 934, 0, 0, 0, false, false, {50, 60}, 10, 0, 7},
        {"C 60: W 110, r1 99 still below it", 934, 60, 0, 0, false, false, {99, 60}, 5, 0, 60},
        {"C 20: the flag is the word and C", 934, 20, 0, 0, false, false, {80, 60}, 10, 0, 27},
        {"933, r2 9", 933, 0, 0, 0, false, false, {50, 9}, 42, 0, 7},
        {"933, r2 9 after 42, A 0", 933, 0, 42, 0, false, false, {50, 9}, 14, 0, 7},
        {"933, r2 9 after 42, A 2", 933, 0, 42, 2, false, false, {50, 9}, 14, 0, 7},
        {"933, r2 30, A 1", 933, 0, 0, 1, false, false, {50, 30}, 14, 0, 7},
        {"933, r2 30, A 2", 933, 0, 0, 2, false, false, {50, 30}, 32, 0, 7},
        {"935, r2 59, A 2", 935, 0, 0, 2, false, false, {50, 59}, 32, 0, 7},
        {"935, r2 60", 935, 0, 0, 2, false, false, {50, 60}, 11, 0, 7},
        {"935, r2 74", 935, 0, 0, 2, false, false, {50, 74}, 11, 0, 7},
        {"935, r2 75", 935, 0, 0, 2, false, false, {50, 75}, 40, 0, 7},
        {"935, r2 84", 935, 0, 0, 2, false, false, {50, 84}, 40, 0, 7},
        {"935, r2 85", 935, 0, 0, 2, false, false, {50, 85}, 10, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A step of 2 or more is only a decision's input here: life stays at 100, no row.
        Unit* m = Guardian(c.cls, 100, c.step);
        SetWord<0x5A>(m, 50);
        SetWord<0x5C>(m, 7);
        SetWord<0x5E>(m, 200);
        SetWord<0x60>(m, 300);
        SetWord<0x62>(m, 10);
        SetWord<0x64>(m, 20);
        SetWord<0x66>(m, 30);
        SetWord<0x68>(m, 15);
        SetWord<0x6A>(m, 10);
        // C is read from the flag stat, and the flag written back is +0x5C plus C (7 + 20 = 27),
        // or 100 with a counted 938.
        world().SetBaseStat(m, kStatAiFlag, c.flag);
        Unit* t = Target(5120, 5110);   // 500: the nearest
        // (5133, 5109) is 33² + 9² = 1170 squared away, beyond the 1000 word and below 1500.
        Unit* far = c.farPlayer ? Target(5133, 5109) : nullptr;
        Unit* g = c.withG ? Supporter(938) : nullptr;
        // State 1 is the decision itself, and the previous-state word carries U.
        SetState(m, 1, 0, c.ranLast);
        ScriptRolls(c.rolls);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t));
        // In every case the decision turn only idles the full 19 frames; the outcome lives in the
        // stored state.
        EXPECT_EQ(turn.orders, OrderList{"Idle 19"});
        EXPECT_EQ(StoredOf(m), (Stored{c.n, c.k, 1}));
        EXPECT_EQ(Stat(m, kStatAiFlag), c.flagAfter);
        EXPECT_TRUE(RollsUsedUp());
        Room* away = world().AddRoom(40, 40000, 40000);
        // The units are moved into another level so that no player or 938 lingers into the next
        // case.
        for (Unit* u : {t, far, g})
            if (u != nullptr) world().Place(u, away, 40010, 40010);
    }
}

TEST_F(StageGuardians, DelayByStageAndPartyBonus) {
    struct Case {
        uint8_t stage, bonus;
        int32_t idle;
    };
    // Byte 9: doubled below stage 6, less 4 per bonus point, plus 1, at least 3.
    const Case cases[] = {{2, 0, 19}, {5, 1, 15}, {6, 0, 10}, {6, 2, 3}, {6, 3, 3}, {1, 4, 3}};
    for (const Case& c : cases) {
        game_->specialAreaStage = c.stage;
        game_->partyLevelBonus = c.bonus;
        Unit* m = Guardian(934);
        SetState(m, 2);
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target())).orders,
                  OrderList{"Idle " + std::to_string(c.idle / 2)})
            << int{c.stage} << " " << int{c.bonus};
    }
    game_->specialAreaStage = 0;
    Unit* m = Guardian(933);
    SetState(m, 2);
    Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, Target()));
    EXPECT_EQ(game_->specialAreaStage, 1);   // a stage of 0 becomes 1
}

// ---- row 53: classes 747 and 1093, and the others ---------------------------------------------------

TEST_F(StageGuardians, Class747) {
    struct Case {
        const char* what;
        bool target;
        int32_t distance;
        int32_t flag;
        std::vector<int32_t> rolls;
        std::function<OrderList(Unit*)> orders;
        bool host;
        int32_t flagAfter;
    };
    // With no target the host runs and the flag is kept; beyond 35 it walks to the target, and at
    // 35 with the flag set it fires skill 5 and clears the flag.
    const Case cases[] = {
        {"no target", false, 0, 1, {}, [](Unit*) { return OrderList{}; }, true, 1},
        {"far: walks",
         true,
         36,
         1,
         {},
         [](Unit* t) { return OrderList{"MoveTo 2 (0, 0) " + World::Who(t) + " 1 0"}; },
         false,
         1},
        {"flag: skill 5", true, 35, 1, {}, [this](Unit* t) { return OrderList{Skill(5, t)}; }, false, 0},
        {"roll at the word: idles", true, 10, 0, {7}, [](Unit*) { return OrderList{"Idle 9"}; }, false, 1},
        {"roll above it: the host", true, 10, 0, {8}, [](Unit*) { return OrderList{}; }, true, 0},
    };
    for (const Case& c : cases) {
        Unit* m = Guardian(747);
        SetWord<0x5C>(m, 7);
        world().SetBaseStat(m, kStatAiFlag, c.flag);
        Unit* t = c.target ? Target() : nullptr;
        ScriptRolls(c.rolls);
        // The third argument of Context sets the distance that class 747's bands read.
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t, c.distance));
        EXPECT_EQ(turn.orders, c.orders(t)) << c.what;
        EXPECT_EQ(turn.hostRuns, c.host ? Host(53) : Runs{}) << c.what;
        EXPECT_EQ(Stat(m, kStatAiFlag), c.flagAfter) << c.what;
        EXPECT_TRUE(RollsUsedUp()) << c.what;
    }
}

TEST_F(StageGuardians, Class1093AndOtherClasses) {
    Unit* m = Guardian(1093);
    Unit* t = Target(5120, 5110);
    // A draw of 9 out of 100 fires skill 7 at the target offset by −8 and +7, that is (5112,
    // 5117); 10 goes to the host.
    ScriptRand({Mod(100, 9), Mod(16, 0), Mod(16, 15)});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t)).orders, OrderList{SkillAt(7, 5112, 5117)});
    ScriptRand({Mod(100, 10)});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, Context(m, t)).hostRuns, Host(53));
    Unit* pathless = Target();
    MonsterAiContext* context = Context(m, pathless);
    // A target without a path, or none at all, sends even a draw of 0 to the host.
    pathless->path = nullptr;
    ScriptRand({Mod(100, 0)});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, context).hostRuns, Host(53));
    ScriptRand({Mod(100, 0)});
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride53, m, Context(m)).hostRuns, Host(53));

    for (int32_t cls : {746, 932, 937, 1092}) {
        Unit* other = Guardian(cls, 10);
        // Stored state 6 at life 10 would begin the leave for a stage guardian; these classes go
        // straight to host 53 with game, unit and context, leave the words alone and never take
        // the guardian slot.
        SetState(other, 6, 3, 5);
        world().ClearCalls();
        MonsterAiContext* otherContext = Context(other, t);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride53, other, otherContext);
        EXPECT_EQ(turn.hostRuns, Host(53)) << cls;
        EXPECT_TRUE(turn.orders.empty()) << cls;
        EXPECT_EQ(world().Calls(acc::D2GAME_MonsterAiEntry53).calls(),
                  (std::vector<std::vector<uint32_t>>{
                      {testing::ToWord(game_), testing::ToWord(other), testing::ToWord(otherContext)}}))
            << cls;
        EXPECT_EQ(StoredOf(other), (Stored{6, 3, 5})) << cls;
        EXPECT_NE(game_->guardian, other) << cls;
    }
}

// ---- row 72: the anchored guardian -----------------------------------------------------------------

class AnchoredGuardian : public testing::MonsterAiTest {
protected:
    // The anchor the leash and the distance bands measure from, inside level 182's room.
    static constexpr int32_t kAx = 23116, kAy = 9726;
    void SetUp() override {
        MonsterAiTest::SetUp();
        game_ = world().game();
        // Difficulty 1 selects the second delay slot, 8, seen in the SetAiDelay orders.
        game_->difficulty = 1;
        level_ = world().AddRoom(182, 22800, 9400, 700, 700);
    }
    // The guardian at the anchor moved by (dx, dy); delays 7, 8, 9 by difficulty.
    Unit* Guardian(int32_t dx = 0, int32_t dy = 0) {
        Unit* m = Monster(1060);
        world().Place(m, level_, kAx + dx, kAy + dy);
        SetSkills(m);
        Record(m)->aiDelays[0] = 7;
        Record(m)->aiDelays[1] = 8;
        Record(m)->aiDelays[2] = 9;
        return m;
    }
    Unit* Player(int32_t x, int32_t y) {
        Unit* p = world().AddPlayer("P");
        world().Place(p, level_, x, y);
        return p;
    }
    std::string SkillAt(int slot, int32_t x, int32_t y) {
        return "UseSkill " + std::to_string(100 + slot) + " none (" + std::to_string(x) + ", " + std::to_string(y) +
               ") " + std::to_string(10 + slot);
    }

    GameInstance* game_ = nullptr;
    Room* level_ = nullptr;
};

TEST_F(AnchoredGuardian, LeashStates) {
    struct Case {
        const char* what;
        int32_t state, steps;
        int32_t dx, dy;   // the guardian from the anchor (d0)
        int32_t px, py;   // the player from the anchor (Dp); far away: none near
        std::vector<DrawTest> draws;
        std::function<OrderList(Unit* m, Unit* p)> orders;
        int32_t stateAfter, stepsAfter;
        bool invulnerable;
    };
    // Builds an expected-order factory for a skill at a fixed point, ignoring both units.
    const auto at = [this](int slot, int32_t x, int32_t y) {
        return [=, this](Unit*, Unit*) { return OrderList{SkillAt(slot, x, y)}; };
    };
    // Players at (26, 5) from the anchor: 701; at (23, 13): 698.
    const Case cases[] = {
        {"four steps made: back at the goal", 0, 4, 0, 0, 23, 13, {}, at(1, kAx, kAy), 0, 0, false},
        {"four steps while leashed", 1, 4, 22, 4, 26, 5, {}, at(1, kAx, kAy), 0, 0, false},
        {"three steps, player far from the anchor", 0, 3, 0, 0, 26, 5, {}, at(4, kAx, kAy), 1, 4, true},
        {"player at 698 from the anchor: fights",
         0,
         0,
         0,
         0,
         23,
         13,
         {Mod(100, 0)},
         [this](Unit*, Unit* p) { return OrderList{Skill(0, p)}; },
         0,
         0,
         false},
        {"d0 661: back towards the anchor", 0, 1, 25, 6, 23, 13, {}, at(4, kAx + 5, kAy + 1), 0, 2, false},
        {"d0 650: fights, the player near",
         0,
         1,
         25,
         5,
         23,
         13,
         {Mod(100, 0)},
         [this](Unit*, Unit* p) { return OrderList{Skill(1, p)}; },
         0,
         0,
         false},
        {"leashed, d0 529: a step of 20", 1, 1, 23, 0, 26, 5, {}, at(4, kAx + 3, kAy), 1, 2, false},
        {"leashed, d0 500: at the anchor", 1, 1, 22, 4, 26, 5, {}, at(4, kAx, kAy), 1, 2, false},
        {"leashed, d0 401", 1, 1, 20, 1, 26, 5, {}, at(4, kAx, kAy), 1, 2, false},
        {"leashed, d0 400, player still far: rests",
         1,
         2,
         20,
         0,
         26,
         5,
         {Mod(3, 2)},
         [](Unit*, Unit*) {
             return OrderList{"OffF1B10 5", "SetAiDelay 8"};
         },
         1,
         2,
         false},
        {"leashed, d0 400, player back: free again",
         1,
         2,
         20,
         0,
         23,
         13,
         {Mod(3, 0)},
         [](Unit*, Unit*) {
             return OrderList{"OffF1B10 3", "SetAiDelay 8"};
         },
         0,
         0,
         false},
        {"no player: large distances, leashed", 0, 0, 0, 0, 5000, 5000, {}, at(4, kAx, kAy), 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* m = Guardian(c.dx, c.dy);
        Unit* p = Player(kAx + c.px, kAy + c.py);
        // A player placed at 5000 is moved into another level, so no player is near and every
        // distance reads large.
        if (c.px == 5000) world().Place(p, world().AddRoom(9, 40000, 40000), 40010, 40010);
        MonsterAiControl* control = MonsterDataOf(m)->aiControl;
        control->state14 = c.state;
        control->state18 = c.steps;
        // A case that starts leashed also starts invulnerable, as a leashed guardian would be.
        if (c.state == 1) world().SetState(m, kInvulnerable, true);
        ScriptRand(c.draws.empty() ? std::vector<DrawTest>{kAny} : c.draws);
        const Turn turn = Run(&MrvnEdge_MonsterAiOverride72, m, Context(m));
        EXPECT_EQ(turn.orders, c.orders(m, p));
        EXPECT_TRUE(turn.hostRuns.empty());
        EXPECT_EQ(control->state14, c.stateAfter);
        EXPECT_EQ(control->state18, c.stepsAfter);
        // Invulnerability stays on while the guardian stays leashed and is only newly put on where
        // the case expects it.
        EXPECT_EQ(world().HasState(m, kInvulnerable), c.invulnerable || (c.state == 1 && c.stateAfter == 1));
        // Row 72 writes the guardian slot on every turn of class 1060.
        EXPECT_EQ(game_->guardian, m);
        world().Place(p, world().AddRoom(9, 40000, 40000), 40010, 40010);
        world().Place(m, world().AddRoom(9, 40000, 40000), 40020, 40020);
    }
}

TEST_F(AnchoredGuardian, TheStepGoalIsMadeFreeWithThePathsSize) {
    Unit* m = Guardian(0, 30);   // d0 900
    // The path's size is what the step-goal search receives.
    m->path->sizeValue = 3;
    Player(kAx, kAy);
    world().SetCollision(level_, kAx, kAy + 10, 0x1);   // the goal 20 units on
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride72, m, Context(m));
    ASSERT_EQ(turn.orders.size(), 1u);
    // The blocked goal 20 units on is not the point the skill is aimed at.
    EXPECT_NE(turn.orders[0], SkillAt(4, kAx, kAy + 10));
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE930).calls().size(), 1u);
    // The search is called once, and its fourth argument is the path size 3.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffE930).last().at(3), 3u);
}

TEST_F(AnchoredGuardian, DistanceBands) {
    struct Case {
        const char* what;
        int32_t px, py;   // the player from the guardian at the anchor (Dn = Dp)
        bool reach;
        std::vector<DrawTest> draws;
        std::function<OrderList(Unit* t)> orders;
    };
    // chase walks to t in mode 5 with delay 8; act requests action 4 on t with 100.
    auto skill = [this](int slot) { return [=, this](Unit* t) { return OrderList{Skill(slot, t)}; }; };
    auto chase = [](Unit* t) { return OrderList{"MoveTo 2 (0, 0) " + World::Who(t) + " 5 0", "SetAiDelay 8"}; };
    auto act = [](Unit* t) { return OrderList{"Request 4 " + World::Who(t) + " 100"}; };
    // 601 = (24, 5): far; 401 = (20, 1): middle; 400 = (20, 0): near.
    const Case cases[] = {
        {"far, 49", 24, 5, false, {Mod(100, 49)}, skill(0)},
        {"far, 50", 24, 5, false, {Mod(100, 50)}, skill(4)},
        {"far, 79", 24, 5, false, {Mod(100, 79)}, skill(4)},
        {"far, 80, middle 39", 24, 5, false, {Mod(100, 80), Mod(100, 39)}, skill(0)},
        {"far, 80, middle 80, near 50", 24, 5, false, {Mod(100, 80), Mod(100, 80), Mod(100, 50)}, skill(2)},
        {"middle, 39", 20, 1, false, {Mod(100, 39)}, skill(0)},
        {"middle, 40", 20, 1, false, {Mod(100, 40)}, skill(1)},
        {"middle, 79", 20, 1, false, {Mod(100, 79)}, skill(1)},
        {"middle, 80, near 45", 20, 1, false, {Mod(100, 80), Mod(100, 45)}, skill(0)},
        {"near, 19 with reach", 20, 0, true, {Mod(100, 19)}, skill(3)},
        {"near, 19 without", 20, 0, false, {Mod(100, 19)}, skill(1)},
        {"near, 20", 20, 0, true, {Mod(100, 20)}, skill(1)},
        {"near, 44", 20, 0, false, {Mod(100, 44)}, skill(1)},
        {"near, 49", 20, 0, false, {Mod(100, 49)}, skill(0)},
        {"near, 59", 20, 0, false, {Mod(100, 59)}, skill(2)},
        {"near, 60 with reach", 20, 0, true, {Mod(100, 60)}, act},
        {"near, 79 with reach", 20, 0, true, {Mod(100, 79)}, act},
        {"near, 60 without reach", 20, 0, false, {Mod(100, 60)}, chase},
        {"near, 80 with reach", 20, 0, true, {Mod(100, 80)}, chase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit* m = Guardian();
        Unit* p = Player(kAx + c.px, kAy + c.py);
        Unit* other = Player(kAx + 200, kAy);   // the context's target: the nearest player replaces it
        MonsterAiControl* control = MonsterDataOf(m)->aiControl;
        control->state14 = 2;   // neither free nor leashed: fighting
        control->state18 = 2;
        world().SetState(m, kInvulnerable, true);
        ScriptRand(c.draws);
        // The fourth argument of Context gives the reach that the near band's skill 3 and act
        // branches need.
        MonsterAiContext* context = Context(m, other, 0, c.reach ? 1 : 0);
        EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride72, m, context).orders, c.orders(p));
        EXPECT_EQ(context->target, p);
        // Fighting clears the stored state and step to 0/0 and takes the invulnerability off.
        EXPECT_EQ(std::make_pair(control->state14, control->state18), std::make_pair(0, 0));
        EXPECT_FALSE(world().HasState(m, kInvulnerable));
        Room* away = world().AddRoom(9, 40000, 40000);
        for (Unit* u : {m, p, other}) world().Place(u, away, 40010, 40010);
    }
}

TEST_F(AnchoredGuardian, OtherClassesAndAGuardianNotPlaced) {
    Unit* other = Monster(1059);
    MonsterAiContext* context = Context(other);
    // Class 1059 goes straight to host 72 with game, unit and context, and the guardian slot stays
    // empty.
    EXPECT_EQ(Run(&MrvnEdge_MonsterAiOverride72, other, context).hostRuns, Host(72));
    EXPECT_EQ(world().Calls(acc::D2GAME_MonsterAiEntry72).calls(),
              (std::vector<std::vector<uint32_t>>{
                  {testing::ToWord(game_), testing::ToWord(other), testing::ToWord(context)}}));
    EXPECT_EQ(game_->guardian, nullptr);
    Unit* m = Guardian();
    // A 1060 without a path issues nothing and runs no host, but still takes the guardian slot.
    m->path = nullptr;
    const Turn turn = Run(&MrvnEdge_MonsterAiOverride72, m, Context(m));
    EXPECT_TRUE(turn.orders.empty());
    EXPECT_TRUE(turn.hostRuns.empty());
    EXPECT_EQ(game_->guardian, m);
}

// ---- a batch of turns allocates nothing ---------------------------------------------------------------

TEST_F(StageGuardians, TurnsAllocateNothing) {
    // Life 55 with step 4 leaves ladder rows open, so the batch exercises the ladder and not only
    // the dispatch.
    Unit* guardian = Guardian(933, 55, 4);
    Unit* other = Guardian(934, 100);
    Supporter(968);
    Supporter(340, 12);
    Unit* t = Target();
    // A class-1060 monster placed 20 units from the stage guardians runs row 72 in the same batch.
    Unit* anchored = Monster(1060, 5120, 5100);
    SetSkills(anchored);
    MonsterAiContext* guardianContext = Context(guardian, t);
    MonsterAiContext* otherContext = Context(other, t);
    MonsterAiContext* anchoredContext = Context(anchored, t);
    auto turns = [&] {
        // Five states with dispatch or decision rows, plus 33, for each guardian; the anchored
        // monster takes a turn alongside each pair.
        for (int32_t state : {1, 5, 10, 40, 41, 33}) {
            SetState(guardian, state, 3);
            SetState(other, state, 0);
            MonsterAiOverride53(game_, guardian, guardianContext);
            MonsterAiOverride53(game_, other, otherContext);
            MonsterAiOverride72(game_, anchored, anchoredContext);
        }
    };
    // Forty rolls of 50 are enough for every decision and weighted step in one batch.
    ScriptRolls(std::vector<int32_t>(40, 50));
    turns();   // warm up: thunks bind on their first call
    world().ClearCalls();
    ScriptRolls(std::vector<int32_t>(40, 50));
    // Orders are counted before the measured batch so that only the measured turns are compared
    // below.
    const size_t before = Orders(guardian).size() + Orders(other).size() + Orders(anchored).size();
    {
        testing::AllocationScope scope;
        turns();
        EXPECT_EQ(scope.count(), 0u);
    }
    // At least 18 new orders means each of the 6 × 3 turns issued one, so the batch did real work
    // while allocating nothing.
    EXPECT_GE(Orders(guardian).size() + Orders(other).size() + Orders(anchored).size() - before, 18u);
    // Reads of the life percent show the ladder check ran inside the measured batch.
    EXPECT_FALSE(world().Calls(acc::D2COMMON_GetUnitLifePercent).calls().empty());
}

}   // namespace
}   // namespace mrvn
