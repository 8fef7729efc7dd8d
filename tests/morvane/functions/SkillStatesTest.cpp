// Skill states on targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/functions/SkillStates.h"
#include "morvane/shared/TimedStates.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/SimMonsterOwner.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Fixture whose SetUp makes D2COMMON_Ord11104 report marked_ for every unit, so each case can turn
// the host's mark on or off before calling the hook.
class ResistHalving : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [this](Unit*) { return marked_; });
    }
    int32_t marked_ = 0;
};

// The table pins down when HalveNegativeResistHook halves a value: only negative values, only for
// stats 36, 37, 41, 43, 45 and 39, only on a non-player target whose resistance stat is at least
// 100, and only when the host mark is 0. Every other row expects the value back unchanged.
TEST_F(ResistHalving, NegativeValuesAgainstFullyResistingMonstersOnly) {
    struct Case {
        const char* what;
        int32_t value, stat, resistance;
        bool player;
        int32_t marked;
        int32_t expected;
    };
    // Halving uses C++ signed division, so -41 / 2 gives -20, not -21, and INT32_MIN / 2 stays in
    // range without overflowing.
    const Case cases[] = {
        {"cold -40 against 100", -40, 43, 100, false, 0, -20},
        {"fire -41 against 150", -41, 39, 150, false, 0, -20},   // signed division towards zero
        {"0 stays 0", 0, 43, 100, false, 0, 0},
        {"positive", 40, 43, 100, false, 0, 40},
        {"resistance 99", -40, 43, 99, false, 0, -40},
        {"player", -40, 43, 100, true, 0, -40},
        {"marked by the host", -40, 43, 100, false, 1, -40},
        {"stat 36", -40, 36, 100, false, 0, -20},
        {"stat 37", -40, 37, 100, false, 0, -20},
        {"stat 41", -40, 41, 100, false, 0, -20},
        {"stat 45", -40, 45, 100, false, 0, -20},
        {"stat 38 is not one of them", -40, 38, 100, false, 0, -40},
        {"stat 44 is not one of them", -40, 44, 100, false, 0, -40},
        {"most negative", INT32_MIN, 43, 100, false, 0, INT32_MIN / 2},
    };
    // Each case makes a fresh target, so the resistance set for one row never leaks into the next.
    for (const Case& c : cases) {
        Unit* target = c.player ? world().AddPlayer("Alice") : world().AddMonster(7);
        world().SetBaseStat(target, c.stat, c.resistance);
        marked_ = c.marked;
        EXPECT_EQ(HalveNegativeResistHook(c.value, c.stat, target), c.expected) << c.what;
        // The global ::HalveNegativeResistHook is checked too, cast to int32_t, so both entry
        // points must agree on every row.
        EXPECT_EQ(static_cast<int32_t>(::HalveNegativeResistHook(c.value, c.stat, target)), c.expected) << c.what;
    }
    // A null target skips the lookup entirely and the value passes through as -40.
    EXPECT_EQ(HalveNegativeResistHook(-40, 43, nullptr), -40);
}

}   // namespace
}   // namespace mrvn

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// kFrame is the game frame that expiry frames are measured from; kBuff, kSkill and kStat are the
// default state, skill and first stat ids used by Params.
constexpr uint32_t kFrame = 1000;
constexpr int32_t kBuff = 30;
constexpr int32_t kSkill = 50;
constexpr int32_t kStat = 20;

// Fixture that sets up state, monster class, item stat cost and skill records and fixes the frame.
// It answers the host calls the skill-state code makes: Ord10278 returns ord10278_, Ord11104
// reports whether a unit is in marked_, and Off1320 returns the shared rules_ block.
class SkillStates : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        game_->frame = kFrame;
        world().MakeStateRecords(300);
        world().MakeMonsterClassRecords(20);
        world().MakeItemStatCostRecords(400);
        skills_ = world().MakeSkillRecords(400);
        rules_ = world().Allocate<MonsterClassRules>(16);
        MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10278, [this](Unit*) { return ord10278_; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [this](Unit* u) { return marked_.count(u) ? 1 : 0; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [this](int32_t) { return rules_; });
    }
    // Builds parameters for skill kSkill at level 3 with kStat as the first stat. Every further
    // stat slot is set to kNoStat, so a test only fills in the slots it needs. A divisor of 0
    // leaves shared values undivided.
    SkillStateParams Params(int32_t state = kBuff, int32_t duration = 100, int32_t value = 100, int32_t divisor = 0) {
        SkillStateParams params{};
        params.skillId = kSkill;
        params.skillLevel = 3;
        params.duration = duration;
        params.stateId = state;
        params.statId = kStat;
        params.statValue = value;
        for (int i = 0; i < kFurtherSkillStats; ++i) params.furtherStatIds[i] = kNoStat;
        params.divisor = divisor;
        return params;
    }
    // Calls the edge function through an AreaCallback pointer with a SkillStateCall built the same
    // way a radius sweep builds it. field08 carries kSkillStateCallCount, and the return value is
    // whether the state was applied (1) or refused (0).
    int32_t Apply(Unit* caster, Unit* target, SkillStateParams& params) {
        SkillStateCall call{};
        call.game = game_;
        call.caster = caster;
        call.field08 = kSkillStateCallCount;
        call.parameters = &params;
        AreaCallback* sweep = &MrvnEdge_ApplySkillStateToTarget;   // as an area sweep calls it
        return sweep(&call, target);
    }
    GameInstance* game_ = nullptr;
    SkillRecord* skills_ = nullptr;
    MonsterClassRules* rules_ = nullptr;
    int32_t ord10278_ = 0;
    std::set<Unit*> marked_;
};

// Each refusal row must return 0 and leave no list, no state flag and no unit log entry on the
// target, even though a further stat is present. State 87 is refused between two players and on a
// monster for which Ord10278 returns 1. Durations of 0 or less are refused, and so is a state id
// with no record.
TEST_F(SkillStates, RefusalsLeaveTheTargetUntouched) {
    Unit* alice = world().AddPlayer("Alice");
    struct Case {
        const char* what;
        bool playerCaster, playerTarget;
        int32_t state, duration, ord10278;
    };
    const Case cases[] = {
        {"87 between players", true, true, 87, 100, 0},
        {"87 on a monster the host marks", false, false, 87, 100, 1},
        {"87 from a player on such a monster", true, false, 87, 100, 1},
        {"duration 0", false, false, kBuff, 0, 0},
        {"negative duration", true, false, kBuff, -5, 0},
        {"no list (no such state)", true, false, 5000, 100, 0},
    };
    for (const Case& c : cases) {
        Unit* caster = c.playerCaster ? alice : world().AddMonster(3);
        Unit* target = c.playerTarget ? world().AddPlayer("Bob") : world().AddMonster(4);
        ord10278_ = c.ord10278;
        SkillStateParams params = Params(c.state, c.duration);
        params.furtherStatIds[0] = 21;
        params.furtherStatValues[0] = 5;
        EXPECT_EQ(Apply(caster, target, params), 0) << c.what;
        EXPECT_EQ(world().ListByState(target, c.state), nullptr) << c.what;
        EXPECT_FALSE(world().HasState(target, c.state)) << c.what;
        EXPECT_TRUE(world().UnitLog(target).empty()) << c.what;
    }
    // With Ord10278 back to 0, state 87 is accepted both from a monster onto a player and from a
    // player onto a monster, so only the listed pairings are blocked.
    ord10278_ = 0;
    SkillStateParams params = Params(87);
    EXPECT_EQ(Apply(world().AddMonster(3), world().AddPlayer("Carol"), params), 1) << "87 from a monster on a player";
    EXPECT_EQ(Apply(alice, world().AddMonster(4), params), 1) << "87 from a player on an unmarked monster";
    // A zeroed call record and a null call both return 0 without touching the target.
    SkillStateCall none{};
    EXPECT_EQ(MrvnEdge_ApplySkillStateToTarget(&none, alice), 0);
    EXPECT_EQ(MrvnEdge_ApplySkillStateToTarget(nullptr, alice), 0);
}

// The divisor applies when the caster is a player and the target is another player, a monster with
// flag bit 31 set, or a monster the host marks. It does not apply to the caster itself or to a
// plain monster. Integer division gives 100/4 = 25 and 50/4 = 12.
TEST_F(SkillStates, SharedValuesAreDividedForOtherPlayersAndMarkedUnits) {
    Unit* alice = world().AddPlayer("Alice");
    struct Case {
        const char* what;
        int32_t state, divisor;
        enum { Self, OtherPlayer, Monster, FlaggedMonster, MarkedMonster } target;
        bool state96;
        int32_t first, further;   // values on the list
    };
    // The state-96 rows expect 10 and 5 from values of 100 and 50, whatever the divisor (0 or 4).
    // So for states 16 and 188 on a target with state 96, the expected values behave like a
    // division by 10. The last row shows that state 96 changes nothing for other states.
    const Case cases[] = {
        {"another player", kBuff, 4, Case::OtherPlayer, false, 25, 12},
        {"the caster itself", kBuff, 4, Case::Self, false, 100, 50},
        {"a monster", kBuff, 4, Case::Monster, false, 100, 50},
        {"a monster with bit 31", kBuff, 4, Case::FlaggedMonster, false, 25, 12},
        {"a monster the host marks", kBuff, 4, Case::MarkedMonster, false, 25, 12},
        {"no divisor", kBuff, 0, Case::OtherPlayer, false, 100, 50},
        {"16 with state 96", 16, 0, Case::OtherPlayer, true, 10, 5},
        {"188 with state 96", 188, 4, Case::OtherPlayer, true, 10, 5},
        {"16 with 96 on an unmarked monster", 16, 4, Case::Monster, true, 100, 50},
        {"16 without 96", 16, 4, Case::OtherPlayer, false, 25, 12},
        {"state 96 counts only for 16 and 188", kBuff, 4, Case::OtherPlayer, true, 25, 12},
    };
    for (const Case& c : cases) {
        Unit* target = c.target == Case::Self          ? alice
                       : c.target == Case::OtherPlayer ? world().AddPlayer("Bob")
                                                       : world().AddMonster(4);
        // Setting bit 31 of the flags is what makes an ordinary monster count as a divided target
        // in the FlaggedMonster row.
        if (c.target == Case::FlaggedMonster) target->flags |= 0x80000000u;
        if (c.target == Case::MarkedMonster) marked_.insert(target);
        if (c.state96) world().SetState(target, 96, true);
        SkillStateParams params = Params(c.state, 100, 100, c.divisor);
        params.furtherStatIds[2] = 21;
        params.furtherStatValues[2] = 50;
        ASSERT_EQ(Apply(alice, target, params), 1) << c.what;
        StatList* list = world().ListByState(target, c.state);
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(world().ListStat(list, kStat), c.first) << c.what;
        EXPECT_EQ(world().ListStat(list, 21), c.further) << c.what;
        // The list is freed after it has been checked.
        world().Free(list);
    }
}

// The first stat, 43 at -40, is halved to -20 against resistance 100. The further 39 at -30 is
// halved to -15. A further stat whose id is already on the list is skipped: 43 with -8, and the
// second 21 with 9, which leaves the first 21 at 7.
TEST_F(SkillStates, FurtherStatsAreHalvedAgainstFullResistanceAndNeverAddedTwice) {
    Unit* caster = world().AddPlayer("Alice");
    Unit* wolf = world().AddMonster(4);
    world().SetBaseStat(wolf, 43, 100);
    world().SetBaseStat(wolf, 39, 100);
    SkillStateParams params = Params(kBuff, 100, -40);
    params.statId = 43;   // halved: -20
    const int32_t ids[] = {39, 43, 21, 21, kNoStat};
    const int32_t values[] = {-30, -8, 7, 9, 11};
    for (int i = 0; i < kFurtherSkillStats; ++i)
        params.furtherStatIds[i] = ids[i], params.furtherStatValues[i] = values[i];
    ASSERT_EQ(Apply(caster, wolf, params), 1);
    StatList* list = world().ListByState(wolf, kBuff);
    EXPECT_EQ(world().ListStat(list, 43), -20) << "the first stat, not added to again";
    EXPECT_EQ(world().ListStat(list, 39), -15);
    EXPECT_EQ(world().ListStat(list, 21), 7) << "the second 21 is already in the list";
    // Two calls to Ord10245 are expected for this single application.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10245).calls().size(), 2u);
    EXPECT_TRUE(world().HasState(wolf, kBuff));
    // The last unit log entry shows state 30 (kBuff) being switched on once all the stats are on
    // the list.
    EXPECT_EQ(world().UnitLog(wolf).back(), "SetUnitState 30 1");
}

// A player target causes exactly one message to its client. The bytes are compared in full, so any
// change to the message layout or field order fails here. A monster target sends nothing, which
// keeps the world's total at one.
TEST_F(SkillStates, APlayerTargetGetsItsTimerAndAMonsterNone) {
    Unit* caster = world().AddPlayer("Alice");
    Unit* bob = world().AddPlayer("Bob");
    SkillStateParams params = Params(kBuff, 150);
    ASSERT_EQ(Apply(caster, bob, params), 1);
    // The timed state's own timer and the skill state's.
    const auto sent = world().SentTo(PlayerDataOf(bob)->client);
    ASSERT_EQ(sent.size(), 0u + 1u);
    EXPECT_EQ(sent.back().bytes, (std::vector<uint8_t>{0x83, 30, 0, 50, 0, 3, 0, 0, 0, 0, 0, 1, 150, 0, 0, 0}));
    ASSERT_EQ(Apply(caster, world().AddMonster(4), params), 1);
    EXPECT_EQ(world().sent().size(), 1u);
}

// ---- auras -------------------------------------------------------------------------------

TEST_F(SkillStates, AnAuraComesFromTheSkillRecord) {
    // The aura comes from the record: auraLengthCalc selects the calc for the duration, and each
    // auraStats slot is paired with the calc index at the same position.
    SkillRecord& record = skills_[kSkill];
    record.auraLengthCalc = 1;
    record.auraState = 31;
    record.auraTargetState = 32;
    const int16_t stats[] = {20, 21, -1, 22, -1, -1};
    for (int i = 0; i < 6; ++i) {
        record.auraStats[i] = stats[i];
        record.auraStatCalcs[i] = 10 + i;
        // Calc 10+i returns (i+1)*100 + level. At level 4, slot 0 gives 104, slot 1 gives 204 and
        // slot 3 gives 404, while the -1 slots are skipped.
        world().SetSkillCalc(kSkill, 10 + i, [i](Unit*, int32_t level) { return (i + 1) * 100 + level; });
    }
    world().SetSkillCalc(kSkill, 1, 75);
    Unit* caster = world().AddMonster(3);
    Unit* wolf = world().AddMonster(4);
    EXPECT_EQ(ApplySkillAuraToTarget(game_, caster, wolf, kSkill, 4, 0, false), 1);
    StatList* list = world().ListByState(wolf, 31);
    ASSERT_NE(list, nullptr);
    // Calc 1 returns 75, so the list expires at kFrame + 75 = 1075.
    EXPECT_EQ(list->expiryFrame, static_cast<int32_t>(kFrame + 75));
    EXPECT_EQ(world().ListStat(list, 20), 104);
    EXPECT_EQ(world().ListStat(list, 21), 204);
    EXPECT_EQ(world().ListStat(list, 22), 404);
    // Passing true as the last argument puts the list under auraTargetState 32 instead of
    // auraState 31.
    EXPECT_EQ(ApplySkillAuraToTarget(game_, caster, wolf, kSkill, 4, 0, true), 1);
    EXPECT_NE(world().ListByState(wolf, 32), nullptr) << "the alternate state";
}

// If the first aura stat is -1, nothing is applied even though slot 1 names a stat. A skill id
// past the 400 records made by the fixture is also accepted without effect. Both calls still
// return 1, and no stat list is ever allocated.
TEST_F(SkillStates, AnAuraWithoutAFirstStatAppliesNothing) {
    SkillRecord& record = skills_[kSkill];
    record.auraState = 31;
    record.auraStats[0] = -1;
    record.auraStats[1] = 21;
    Unit* wolf = world().AddMonster(4);
    EXPECT_EQ(ApplySkillAuraToTarget(game_, world().AddMonster(3), wolf, kSkill, 4, 0, false), 1);
    EXPECT_EQ(ApplySkillAuraToTarget(game_, world().AddMonster(3), wolf, 399 + 5, 4, 0, false), 1) << "no record";
    EXPECT_EQ(world().ListByState(wolf, 31), nullptr);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_AllocStatList).calls().empty());
}

// ---- stacking timed effects ----------------------------------------------------------------

TEST_F(SkillStates, ATimedEffectStacksThreeStepsAndRenewsItsExpiryEveryTime) {
    // Slot 1 holds stat 21 with calc 2 (7 per step). Slot 3 names stat 400, one past the 400 item
    // stat cost records, so it adds nothing. Calc 1 sets the length to 50 frames.
    SkillRecord& record = skills_[kSkill];
    record.auraLengthCalc = 1;
    record.auraStats[1] = 21;
    record.auraStatCalcs[1] = 2;
    record.auraStats[2] = -1;
    record.auraStats[3] = 399 + 1;   // no such stat
    record.auraStats[4] = record.auraStats[5] = -1;
    world().SetSkillCalc(kSkill, 1, 50);
    world().SetSkillCalc(kSkill, 2, 7);
    Unit* wolf = world().AddMonster(4);
    constexpr int32_t kCounter = 190;
    // Five applications at frames 1001 to 1005. The counter stat 190 climbs 1, 2, 3 and then stays
    // at 3, and stat 21 follows it as 7 times the counter, topping out at 21. Each round sets the
    // expiry to the current frame + 50, and stats 350 and 351 hold the skill id and level.
    for (int round = 1; round <= 5; ++round) {
        game_->frame = kFrame + round;
        EXPECT_EQ(ApplySkillTimedEffect(game_, kSkill, 2, kBuff, kCounter, wolf), 1);
        StatList* list = world().ListByState(wolf, kBuff);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->expiryFrame, static_cast<int32_t>(kFrame + round + 50)) << round;
        EXPECT_EQ(world().ListStat(list, kCounter), std::min(round, 3)) << round;
        EXPECT_EQ(world().ListStat(list, 21), 7 * std::min(round, 3)) << round;
        EXPECT_EQ(world().ListStat(list, 350), kSkill);
        EXPECT_EQ(world().ListStat(list, 351), 2);
    }
    // All five rounds reuse the one list allocated in the first round.
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).calls().size(), 1u);
    int ends = 0;
    // Counts the unit's timed events of kind 12 that point at kBuff. Only one must remain after
    // five renewals.
    for (TimedEvent* e = wolf->timedEvents; e != nullptr; e = e->next) ends += e->kind == 12 && e->parameter1 == kBuff;
    EXPECT_EQ(ends, 1) << "each renewal replaces the state's end event";
    // A skill id with no record, or state 300 (past the 300 state records), returns 0.
    EXPECT_EQ(ApplySkillTimedEffect(game_, 399 + 3, 2, kBuff, kCounter, wolf), 0);
    EXPECT_EQ(ApplySkillTimedEffect(game_, kSkill, 2, 300, kCounter, wolf), 0) << "no such state";
}

// ---- the setup of a summoned unit ----------------------------------------------------------

TEST_F(SkillStates, ASummonsLifeGrowsWithTheLevelAndSaturates) {
    // The expected values fit base + base*percent*(level-1)/100, clamped to the int32 range. For
    // example, 999 at level 2 with 33 percent gives 999 + 32967/100 = 999 + 329 = 1328. Level 0
    // lowers the value: 1000 - 500 = 500. The huge cases saturate to INT32_MAX and INT32_MIN.
    struct Case {
        int32_t base, level, percent, expected;
    };
    const Case cases[] = {
        {1000, 3, 50, 2000}, {1000, 1, 50, 1000},
        {999, 2, 33, 1328},  {2000000000, 100, 1000, INT32_MAX},
        {1000, 0, 50, 500},  {-2000000000, 100, 1000, INT32_MIN},
    };
    for (const Case& c : cases) {
        SkillRecord& record = skills_[kSkill];
        record.parameters[0] = c.percent;
        Unit* summon = world().AddMonster(5);
        // Ord10913 supplies the base for the current case. The result is read back from both stats
        // 6 and 7.
        MRVN_STAND_IN(world(), D2COMMON_Ord10913, [&](Unit*) { return c.base; });
        ApplySkillEffectToTarget(&record, game_, summon, world().AddMonster(3), kSkill, c.level);
        EXPECT_EQ(world().StatOf(summon, 6), c.expected) << c.base << " " << c.level;
        EXPECT_EQ(world().StatOf(summon, 7), c.expected) << c.base << " " << c.level;
    }
}

TEST_F(SkillStates, ASummonGetsTheRecordsStatsAndSkillsAndItsOwnersEntry) {
    SkillRecord& record = skills_[kSkill];
    // Aura stat ids 0, -1 and 400 (past the stat count) are skipped. Stats 20, 21 and 22 take the
    // calcs at their own positions, giving 100, 102 and 105. Passive stats 23 and 24 give 200 and
    // 204, for five stat writes in all.
    const int16_t aura[] = {20, 0, 21, -1, 399 + 2, 22};
    for (int i = 0; i < 6; ++i) record.auraStats[i] = aura[i], record.auraStatCalcs[i] = 10 + i;
    const int16_t passive[] = {23, 0, 0, 0, 24};
    for (int i = 0; i < 5; ++i) record.passiveStats[i] = passive[i], record.passiveStatCalcs[i] = 20 + i;
    for (int i = 0; i < 6; ++i) world().SetSkillCalc(kSkill, 10 + i, 100 + i);
    for (int i = 0; i < 5; ++i) world().SetSkillCalc(kSkill, 20 + i, 200 + i);
    // Granted skills are 60, -1, 61, 403 and 62, with calcs 30, 31, 0, 33 and 34. A skill is
    // assigned only if it has a record and a positive calc field: 60 with calc 30 returns 5, and
    // 62 with calc 34 returns 9. The -1, the zero calc and the recordless 403 are skipped.
    const int16_t granted[] = {60, -1, 61, 399 + 4, 62};
    const int32_t calcs[] = {30, 31, 0, 33, 34};
    for (int i = 0; i < 5; ++i) record.summonSkills[i] = granted[i], record.summonSkillCalcs[i] = calcs[i];
    world().SetSkillCalc(kSkill, 30, 5);
    world().SetSkillCalc(kSkill, 34, 9);
    MRVN_STAND_IN(world(), D2COMMON_Ord10913, [](Unit*) { return 10; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) {});
    world().MakePetTypeRecords(4);

    Unit* alice = world().AddPlayer("Alice");
    Unit* summon = world().AddMonster(5);
    testing::SetMonsterOwner(summon, alice);
    // The owner's pet node is placed in list 2 with the summon's unit id, so the apply call can
    // find it and write in the skill id and level.
    PetNode* node = world().Allocate<PetNode>(0x20);
    node->unitId = summon->unitId;
    PetListHead* lists = world().Allocate<PetListHead>(4 * 12);
    lists[2].first = node;
    PlayerDataOf(alice)->petLists = lists;

    ApplySkillEffectToTarget(&record, game_, summon, alice, kSkill, 7);
    ASSERT_EQ(world().Calls(acc::D2COMMON_AllocStatList).calls().size(), 1u);
    // The stats land on a list hung from the summon's stat list through attachedChainA, not on the
    // summon's base stats.
    StatList* list = summon->statList->attachedChainA;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(world().ListStat(list, 20), 100);
    EXPECT_EQ(world().ListStat(list, 21), 102);
    EXPECT_EQ(world().ListStat(list, 22), 105);
    EXPECT_EQ(world().ListStat(list, 23), 200);
    EXPECT_EQ(world().ListStat(list, 24), 204);
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListStat).calls().size(), 5u)
        << "ids 0, -1 and past the count are skipped";
    const auto& assigned = world().Calls(acc::D2COMMON_AssignSkill).calls();
    ASSERT_EQ(assigned.size(), 2u) << "skills with a record and a positive calc field";
    EXPECT_EQ(assigned[0][1], 60u);
    EXPECT_EQ(assigned[0][2], 5u);
    EXPECT_EQ(assigned[1][1], 62u);
    EXPECT_EQ(assigned[1][2], 9u);
    EXPECT_EQ(node->skillId, kSkill);
    EXPECT_EQ(node->skillLevel, 7);

    // A monster of class 932 is matched to the same node but leaves skillId at 0.
    Unit* guard = world().AddMonster(932);
    testing::SetMonsterOwner(guard, alice);
    node->unitId = guard->unitId;
    node->skillId = 0;
    ApplySkillEffectToTarget(&record, game_, guard, alice, kSkill, 7);
    EXPECT_EQ(node->skillId, 0) << "class 932 keeps no entry";
    // A null target or a null game does nothing. The allocation count stays at 2: one list for the
    // summon and one for the guard.
    ApplySkillEffectToTarget(&record, game_, nullptr, alice, kSkill, 7);
    ApplySkillEffectToTarget(&record, nullptr, summon, alice, kSkill, 7);
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).calls().size(), 2u);
}

// ---- progress ------------------------------------------------------------------------------

TEST_F(SkillStates, HighestProgressOverTheListedStatesClampedTo3) {
    // Charge states 40, 41 and 42 are listed in the data tables. The progress of a state is the
    // value, on its list, of the first aura stat of the skill held in stat 350. The result is the
    // highest such value among the states the unit has, capped at 3.
    int16_t* listed = world().Allocate<int16_t>(3 * 2);
    listed[0] = 40, listed[1] = 41, listed[2] = 42;
    DataTables* tables = *CellTarget<DataTables*>(D2COMMON_DataTables);
    tables->chargeStates = listed;
    tables->chargeStateCount = 3;
    skills_[60].auraStats[0] = 20;
    skills_[61].auraStats[0] = 21;
    skills_[62].auraStats[0] = -1;
    Unit* wolf = world().AddMonster(4);
    EXPECT_EQ(GetHighestStateProgress(wolf), 0);
    auto add = [&](int32_t state, int32_t skill, int32_t stat, int32_t value) {
        StatList* list = world().NewStatList(0, state);
        world().SetListStat(list, 350, skill);
        world().SetListStat(list, stat, value);
        world().Attach(wolf, list);
        world().SetState(wolf, state, true);
        return list;
    };
    add(40, 60, 20, 2);
    EXPECT_EQ(GetHighestStateProgress(wolf), 2);
    add(42, 62, 20, 3);
    // Skill 62's first aura stat is -1, so the value 3 on its list is not counted.
    EXPECT_EQ(GetHighestStateProgress(wolf), 2) << "a skill without a first stat counts nothing";
    StatList* high = add(41, 61, 21, 9);
    EXPECT_EQ(GetHighestStateProgress(wolf), 3);
    world().SetState(wolf, 41, false);
    EXPECT_EQ(GetHighestStateProgress(wolf), 2) << "only states the unit has";
    world().SetState(wolf, 41, true);
    // A negative value (-4) on the highest list drops out, and the result falls back to the 2 from
    // state 40.
    world().SetListStat(high, 21, -4);
    EXPECT_EQ(GetHighestStateProgress(wolf), 2);
    EXPECT_EQ(GetHighestStateProgress(nullptr), 0);
}

}   // namespace
}   // namespace mrvn

namespace mrvn {
namespace {

using SkillStateSweep = testing::WorldTest;

// The sweep uses radius 10 around the caster at (50,50). The unit at (55,50) is reached and the
// one at (90,90) is not. The area filter excludes the source, so the caster gets no list either.
TEST_F(SkillStateSweep, AnAreaSweepPutsTheStateOnEveryUnitItReaches) {
    world().game()->frame = 500;
    world().MakeStateRecords(100);
    world().MakeMonsterClassRecords(20);
    world().MakeItemStatCostRecords(100);
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
    auto* rules = world().Allocate<MonsterClassRules>(16);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [rules](int32_t) { return rules; });
    Room* room = world().AddRoom(2, 0, 0, 100, 100);
    Unit* caster = world().AddMonster(3);
    world().Place(caster, room, 50, 50);
    Unit* near = world().AddMonster(4);
    world().Place(near, room, 55, 50);
    Unit* far = world().AddMonster(5);
    world().Place(far, room, 90, 90);
    world().SetAreaFilter([](uint32_t, Unit* source, Unit* unit) { return unit != source; });

    SkillStateParams params{};
    params.skillId = 12;
    params.skillLevel = 1;
    params.duration = 40;
    params.stateId = 33;
    params.statId = 20;
    params.statValue = 6;
    for (int i = 0; i < kFurtherSkillStats; ++i) params.furtherStatIds[i] = kNoStat;
    // The edge function is passed as an untyped pointer together with params and
    // kSkillStateCallCount, the same values the Apply helper puts in the call record.
    MrvnOut_D2GAME_ForEachUnitInRadius(world().game(), caster, 0, 0, 10, 0x1,
                                       reinterpret_cast<const void*>(&MrvnEdge_ApplySkillStateToTarget), &params,
                                       kSkillStateCallCount);
    ASSERT_NE(world().ListByState(near, 33), nullptr);
    EXPECT_EQ(world().ListStat(world().ListByState(near, 33), 20), 6);
    EXPECT_EQ(world().ListByState(far, 33), nullptr);
    EXPECT_EQ(world().ListByState(caster, 33), nullptr);
}

}   // namespace
}   // namespace mrvn

namespace mrvn {
namespace {

// Four targets are reached: Bob and three monsters, with the caster excluded by the filter. The
// divisor of 2 applies to Bob, as another player.
TEST_F(SkillStateSweep, ASweepAllocatesNothingOfItsOwn) {
    world().game()->frame = 500;
    world().MakeStateRecords(100);
    world().MakeMonsterClassRecords(20);
    world().MakeItemStatCostRecords(100);
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
    auto* rules = world().Allocate<MonsterClassRules>(16);
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off1320, [rules](int32_t) { return rules; });
    Room* room = world().AddRoom(2, 0, 0, 100, 100);
    Unit* caster = world().AddPlayer("Alice");
    world().Place(caster, room, 50, 50);
    Unit* bob = world().AddPlayer("Bob");
    world().Place(bob, room, 52, 50);
    for (int i = 0; i < 3; ++i) world().Place(world().AddMonster(4 + i), room, 50 + i, 53);
    world().SetAreaFilter([](uint32_t, Unit* source, Unit* unit) { return unit != source; });

    SkillStateParams params{};
    params.skillId = 12;
    params.skillLevel = 1;
    params.duration = 40;
    params.stateId = 33;
    params.statId = 20;
    params.statValue = 6;
    params.divisor = 2;
    for (int i = 0; i < kFurtherSkillStats; ++i) params.furtherStatIds[i] = kNoStat;
    params.furtherStatIds[1] = 21;
    params.furtherStatValues[1] = 4;
    auto sweep = [&] {
        MrvnOut_D2GAME_ForEachUnitInRadius(world().game(), caster, 0, 0, 10, 0x1,
                                           reinterpret_cast<const void*>(&MrvnEdge_ApplySkillStateToTarget), &params,
                                           kSkillStateCallCount);
    };
    // Thunks bind on their first call: both paths once before counting.
    sweep();   // every target gets its list
    sweep();   // refreshed
    params.skillLevel = 2;
    sweep();   // made anew
    // Clearing the recorded calls means the counts below cover only the level-3 and the repeated
    // level-3 sweeps.
    world().ClearCalls();
    params.skillLevel = 3;   // a higher level: every list is freed and made anew
    {
        // Raising the level to 3 frees and rebuilds every list. The scope must see no allocation,
        // while the host allocator is still called once per target, four times in all.
        testing::AllocationScope scope;
        sweep();
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_EQ(world().Calls(acc::D2COMMON_AllocStatList).calls().size(), 4u) << "the host was reached for each target";
    // Only Bob, the one player target, receives a message during the counted sweeps.
    EXPECT_EQ(world().SentTo(PlayerDataOf(bob)->client).size(), 1u) << "Bob's timer";
    {
        testing::AllocationScope scope;
        // Repeating level 3 takes the refresh path. It must also allocate nothing.
        sweep();   // the same level: every list refreshed
        EXPECT_EQ(scope.count(), 0u);
    }
    // Ord10161 is expected four times across the two counted sweeps.
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10161).calls().size(), 4u);
}

}   // namespace
}   // namespace mrvn
