// Stat additions that bring a second stat with them, the item stat-change
// callback, a monster refreshed after the host's routine, the unit-hash gate
// the states of classes 704 to 709 and the skill a class-704 rule gives a
// monster.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/SkillStatRuleHooks.h"
#include "morvane/shared/HeaderTables.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

class SkillStatRuleHooksTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // 512 records cover stat ids 0 to 511. Stats 191 (0xBF) and 7 used below have a stat-cost
        // record, and stat 512 (packed 0x02000000, high half 0x0200) has none.
        world().MakeItemStatCostRecords(512);
    }
    // The additions made to the list, in order, as (stat, value, layer).
    std::vector<Words> Additions() {
        // Each journaled call of the host's stat addition has (stat, value, layer) in words 1 to
        // 3, and word 0 is left out. A test must ClearCalls first so that only its own additions
        // are seen.
        std::vector<Words> out;
        for (const Words& call : world().Calls(acc::D2COMMON_AddStatListStat).calls())
            out.push_back({call[1], call[2], call[3]});
        return out;
    }
};

// CastRatePenalty(value, r) keeps value while -value is below r and otherwise answers -r. For
// example, (-9, 5) gives 9 >= 5, so the answer is -5, and (-9, 0) gives 0. The INT32_MIN case
// needs the comparison to avoid negating the value, because -INT32_MIN overflows.
TEST_F(SkillStatRuleHooksTest, CastRatePenaltyFollowsTheOwnersStat105) {
    EXPECT_EQ(CastRatePenalty(10, 5), 10) << "-10 < 5";
    EXPECT_EQ(CastRatePenalty(-4, 5), -4) << "4 < 5";
    EXPECT_EQ(CastRatePenalty(-5, 5), -5) << "5 is not below 5: -r";
    EXPECT_EQ(CastRatePenalty(-9, 5), -5);
    EXPECT_EQ(CastRatePenalty(-9, 0), 0);
    EXPECT_EQ(CastRatePenalty(INT32_MIN, 7), -7) << "no overflow negating the value";

    struct Case {
        const char* what;
        bool owner;
        int32_t ownerFasterCastRate, value;
        std::vector<Words> added;
    };
    // Stat 99 always brings stat 423 at three times the value: 20 becomes 60 and -9 becomes -27.
    // Stat 105 is added only with an owner, at CastRatePenalty(value, owner's 105): (20, 5) gives
    // 20 and (-9, 5) gives -5. An owner with a negative stat 105 adds none.
    const Case cases[] = {
        {"no owner", false, 0, 20, {{99, 20, 2}, {423, 60, 2}}},
        {"owner with stat 105 at 5, value 20", true, 5, 20, {{99, 20, 2}, {423, 60, 2}, {105, 20, 2}}},
        {"owner with stat 105 at 5, value -9",
         true,
         5,
         -9,
         {{99, static_cast<uint32_t>(-9), 2},
          {423, static_cast<uint32_t>(-27), 2},
          {105, static_cast<uint32_t>(-5), 2}}},
        {"owner with negative stat 105", true, -1, 20, {{99, 20, 2}, {423, 60, 2}}},
    };
    // Every case uses a new player and a new list. The journal is cleared so that Additions() sees
    // only this case's calls.
    for (const Case& c : cases) {
        Unit* alice = world().AddPlayer("Alice");
        world().SetBaseStat(alice, 105, c.ownerFasterCastRate);
        StatList* list = world().NewStatList();
        list->ownerUnit = c.owner ? alice : nullptr;
        world().ClearCalls();
        MrvnEdge_AddStatWithCastRatePenalty(list, 99, c.value, 2);
        EXPECT_EQ(Additions(), c.added) << c.what;
    }
}

TEST_F(SkillStatRuleHooksTest, SpeedBonusComesFirst) {
    StatList* list = world().NewStatList();
    MrvnEdge_AddStatWithSpeedBonus(list, 96, 40, 0);
    // The second stat, 67 at 35, is added before the requested stat 96, as the order of the
    // journal shows.
    EXPECT_EQ(Additions(), (std::vector<Words>{{67, 35, 0}, {96, 40, 0}}));
    EXPECT_EQ(world().ListStat(list, 67), 35);
    EXPECT_EQ(world().ListStat(list, 96), 40);
}

TEST_F(SkillStatRuleHooksTest, StatAdditionsAllocateNothing) {
    Unit* alice = world().AddPlayer("Alice");
    world().SetBaseStat(alice, 105, 5);
    StatList* list = world().NewStatList();
    list->ownerUnit = alice;
    // These warm-up calls run once outside the scope, so any allocation on first use is not
    // counted inside it.
    MrvnEdge_AddStatWithCastRatePenalty(list, 99, 1, 0);
    MrvnEdge_AddStatWithSpeedBonus(list, 96, 1, 0);
    world().ClearCalls();
    {
        testing::AllocationScope scope;
        MrvnEdge_AddStatWithCastRatePenalty(list, 99, 1, 0);
        MrvnEdge_AddStatWithSpeedBonus(list, 96, 1, 0);
        EXPECT_EQ(scope.count(), 0u);
    }
    // The calls inside the scope make five additions. The cast-rate addition with an owner at 5
    // and value 1 adds 99, 423 and 105, since CastRatePenalty(1, 5) is 1. The speed addition adds
    // 67 and 96.
    EXPECT_EQ(world().Calls(acc::D2COMMON_AddStatListStat).calls().size(), 5u);
}

// The packed word carries the stat in its high 16 bits (0x00BF is 191). Only stat 191 reaches the
// two extra routines: with a non-zero last value the first one gets (last, unit, game, item id),
// and with 0 the second one gets (0, low half of packed, unit, game, item id). The host routine
// D9470 runs last with its arguments unchanged whenever game, unit and a stat-cost record exist.
TEST_F(SkillStatRuleHooksTest, ItemStatChangeCallback) {
    auto& withValue =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffAD050, [](uint32_t, Unit*, GameInstance*, uint32_t) { return 0u; });
    auto& withoutValue = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffADB30,
                                               [](uint32_t, uint32_t, Unit*, GameInstance*, uint32_t) { return 0u; });
    auto& always = MRVN_STAND_IN(world(), D2GAME_OffD9470, [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t) {});
    Unit* alice = world().AddPlayer("Alice");
    Unit* ring = world().AddItem("rin ");
    GameInstance* game = world().game();
    // The item's unit id is what both extra routines get as their final word. The case without an
    // item gets 0 there.
    const uint32_t itemId = static_cast<uint32_t>(ring->unitId);
    struct Case {
        const char* what;
        GameInstance* game;
        Unit* unit;
        Unit* item;
        uint32_t packed, last;
        Words ad050, adb30;
        bool hostRuns;
    };
    const Case cases[] = {
        {"stat 191 with a last value",
         game,
         alice,
         ring,
         0x00BF0003,
         9,
         {9, ToWord(alice), ToWord(game), itemId},
         {},
         true},
        {"stat 191 without", game, alice, ring, 0x00BF0003, 0, {}, {0, 3, ToWord(alice), ToWord(game), itemId}, true},
        {"stat 191 without an item",
         game,
         alice,
         nullptr,
         0x00BF0000,
         0,
         {},
         {0, 0, ToWord(alice), ToWord(game), 0},
         true},
        {"another stat", game, alice, ring, 0x00070000, 9, {}, {}, true},
        {"a stat without a stat-cost record", game, alice, ring, 0x02000000, 9, {}, {}, false},
        {"no game", nullptr, alice, ring, 0x00BF0003, 9, {}, {}, false},
        {"no unit", game, nullptr, ring, 0x00BF0003, 9, {}, {}, false},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        MrvnEdge_ItemStatChangeCallback(c.game, c.unit, c.item, c.packed, 0x44, c.last);
        // last() is read only when the journal is non-empty, so a routine that was not called
        // compares as an empty Words.
        EXPECT_EQ(withValue.calls().empty() ? Words{} : withValue.last(), c.ad050) << c.what;
        EXPECT_EQ(withoutValue.calls().empty() ? Words{} : withoutValue.last(), c.adb30) << c.what;
        // This is an ASSERT because the check of the host arguments below reads always.last(),
        // which would be invalid after no call.
        ASSERT_EQ(always.calls().size(), c.hostRuns ? 1u : 0u) << c.what;
        if (c.hostRuns) {
            EXPECT_EQ(always.last(), (Words{ToWord(c.game), ToWord(c.item), c.packed, 0x44, c.last})) << c.what;
        }
    }
}

TEST_F(SkillStatRuleHooksTest, MonsterIsRefreshedAfterTheHostRoutine) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_OffD51A0, [](GameInstance*, Unit*, uint32_t) { return 0x1Du; });
    auto& refresh = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffBCA20, [](Unit*) { return 0u; });
    Unit* wolf = world().AddMonster(7);
    Unit* alice = world().AddPlayer("Alice");
    // The host routine's result (0x1D) is returned unchanged. The refresh routine is then called
    // with the unit, and only when the unit is a monster.
    EXPECT_EQ(MrvnEdge_RefreshMonsterAfterHostRoutine(world().game(), wolf, 4), 0x1Du);
    EXPECT_EQ(host.last(), (Words{ToWord(world().game()), ToWord(wolf), 4}));
    EXPECT_EQ(refresh.last(), (Words{ToWord(wolf)}));
    world().ClearCalls();
    EXPECT_EQ(MrvnEdge_RefreshMonsterAfterHostRoutine(world().game(), alice, 4), 0x1Du);
    EXPECT_EQ(host.calls().size(), 1u);
    EXPECT_TRUE(refresh.calls().empty()) << "only monsters";
}

// Only the low seven bits of b pick the slot, so 0x85 reads slot 5 as 5 does. A zero slot or a
// null table returns 0 without calling the host. A non-zero slot passes all five arguments on and
// returns the host's result.
TEST_F(SkillStatRuleHooksTest, GateReadsTheSlotOfBAndPassesEverythingOn) {
    auto& host =
        MRVN_STAND_IN(world(), D2GAME_OffC00C0, [](void*, const void*, uint32_t, uint32_t, uint32_t) { return 0x7Eu; });
    // 0x1320 / 4 words come before the slot array, followed by 128 one-word slots, enough for
    // every 7-bit value of b.
    std::vector<uint32_t> table(0x1320 / 4 + 128, 0);
    table[0x1320 / 4 + 5] = 1;   // slot 5 holds something
    uint32_t self = 0;
    struct Case {
        uint32_t b, result;
    };
    for (const Case& c : {Case{5, 0x7E}, Case{0x85, 0x7E}, Case{6, 0}, Case{0x7F, 0}}) {
        world().ClearCalls();
        EXPECT_EQ(MrvnEdge_GateByUnitHashSlot(&self, table.data(), 1, c.b, 3), c.result) << c.b;
        if (c.result != 0) {
            EXPECT_EQ(host.last(), (Words{ToWord(&self), ToWord(table.data()), 1, c.b, 3})) << c.b;
        } else {
            EXPECT_TRUE(host.calls().empty()) << c.b;
        }
    }
    EXPECT_EQ(MrvnEdge_GateByUnitHashSlot(&self, nullptr, 1, 5, 3), 0u);
}

TEST_F(SkillStatRuleHooksTest, Classes704To709) {
    // Each state event returns 100 + event, so the hook's result shows which event was sent last.
    // For example, 704 ends on event 30 and returns 130.
    auto& state = MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off232B0, [](int32_t event, GameInstance*, Unit*, int32_t) {
        return static_cast<uint32_t>(100 + event);
    });
    auto& other = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEE7B0, [](void*, Unit*) { return 0x99u; });
    Unit* wolf = world().AddMonster(704);
    // These four words are the host's record, with the game at +0 and the class at +0x0C, read
    // through ClassStateRecord.
    uint32_t words[4] = {};   // the host's record: the game at +0, the class at +0x0C
    auto& record = *reinterpret_cast<ClassStateRecord*>(words);
    record.game = world().game();
    const uint32_t g = ToWord(world().game()), u = ToWord(wolf);
    struct Case {
        int32_t classId;
        std::vector<Words> events;
        uint32_t result;
    };
    // Every class from 704 to 709 sends event 6 with value 1. Class 704 adds event 30 and 707 adds
    // event 29. Classes outside the range go to the other host routine with (record, unit) and
    // return its 0x99.
    const Case cases[] = {
        {704, {{6, g, u, 1}, {30, g, u, 1}}, 130},
        {705, {{6, g, u, 1}}, 106},
        {706, {{6, g, u, 1}}, 106},
        {707, {{6, g, u, 1}, {29, g, u, 1}}, 129},
        {708, {{6, g, u, 1}}, 106},
        {709, {{6, g, u, 1}}, 106},
        {703, {}, 0x99},
        {710, {}, 0x99},
    };
    for (const Case& c : cases) {
        record.classId = c.classId;
        world().ClearCalls();
        EXPECT_EQ(::StateClassesRuleHook(&record, wolf), c.result) << c.classId;
        EXPECT_EQ(state.calls(), c.events) << c.classId;
        if (c.events.empty()) {
            EXPECT_EQ(other.last(), (Words{ToWord(&record), u})) << c.classId;
        }
    }
    world().ClearCalls();
    record.classId = 704;
    // A null unit or a null record skips the state events and returns the other routine's result,
    // even for class 704.
    EXPECT_EQ(::StateClassesRuleHook(&record, nullptr), 0x99u) << "no unit";
    EXPECT_EQ(::StateClassesRuleHook(nullptr, wolf), 0x99u) << "no record";
    EXPECT_TRUE(state.calls().empty());
}

TEST_F(SkillStatRuleHooksTest, Class704SkillRuleGivesEachMonsterItsSkill) {
    world().MakeSkillRecords(500);
    // The host routine that gives the picked skill: journaled, and it hands
    // the monster the skill so that preparing it for use finds it.
    auto& give =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9F9A0, [](int32_t skill, Unit* unit, int32_t level, uint32_t) {
            D2COMMON_AssignSkill(unit, skill, level, 1, nullptr, 0);
            return 0u;
        });
    MRVN_STAND_IN(world(), D2COMMON_Ord10537, [](UnitSkill*, int32_t*, int32_t, int32_t, int32_t) {});
    MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) {});
    auto& pathValue = MRVN_STAND_IN(world(), D2COMMON_Ord10614, [](Path*) { return 1000; });
    // The seeding writes the seed into pair[0] and 666 into pair[1]. The roll routine checks the
    // 666, which proves it got the same pair the seeding filled.
    auto& seeded = MRVN_STAND_IN(world(), D2COMMON_Ord10936, [](uint32_t* pair, int32_t value) {
        pair[0] = static_cast<uint32_t>(value);
        pair[1] = 666;
    });
    uint32_t roll = 0;
    // roll is captured by reference, so each case sets the value the roll returns.
    auto& rolled = MRVN_STAND_IN_BRIDGED(world(), D2GAME_SeedRandomPercent, [&roll](uint32_t* pair, uint32_t bound) {
        EXPECT_EQ(pair[1], 666u) << "the pair the seeding made";
        EXPECT_EQ(bound, 8u);
        return roll;
    });

    // Class 704: skill 123 at level 20, then in the right hand (side 0).
    Unit* golem = world().AddMonster(704);
    // A class-704 monster is assigned skill 123 at level 20 directly and never goes through the
    // giving routine. The hook returns 1.
    EXPECT_EQ(::Class704SkillRuleHook(42, golem, 0, 0), 1u);
    EXPECT_EQ(world().UnitLog(golem), (std::vector<std::string>{"AssignSkill 123 20", "SetRightSkill 123"}));
    ASSERT_NE(world().RightSkill(golem), nullptr);
    EXPECT_EQ(D2COMMON_GetSkillId(world().RightSkill(golem), nullptr, 0), 123);
    EXPECT_TRUE(give.calls().empty());
    const Words assign = world().Calls(acc::D2COMMON_AssignSkill).last();
    EXPECT_EQ(assign[3], 1u);
    EXPECT_EQ(assign[5], 4394u);

    // Other monsters: boss name 37 gives 473; else set 7 by the seeded roll,
    // the seed from the 16-bit +0x14 and the path value; a roll naming no
    // member and a monster without monster data keep the skill passed in.
    const auto set7 = HeaderSet(7);
    // The roll's bound of 8 is this set's size, and rolls 0 to 7 index into it.
    ASSERT_EQ(set7.size(), 8u);
    struct Case {
        const char* what;
        int16_t bossName, pickSeed;
        uint32_t roll;
        int32_t level, skill, giveLevel;
    };
    // The level passed to the giving routine is Class704SkillLevel(stat 12): 50 gives 7 and 99
    // gives 13. The seed is the 16-bit pickSeed plus the path value 1000, so -2 becomes 65534 +
    // 1000. A roll of 8 or 0xFFFFFFFF keeps skill 42, the skill passed in.
    const Case cases[] = {
        {"boss name 37", 37, 5, 0, 3, 473, 1},        {"roll 0", 0, 5, 0, 50, set7[0], 7},
        {"roll 7", 0, -2, 7, 99, set7[7], 13},        {"roll 8 names no member", 0, 5, 8, 14, 42, 2},
        {"roll far out", 0, 5, 0xFFFFFFFF, 6, 42, 1},
    };
    for (const Case& c : cases) {
        world().ClearCalls();
        Unit* m = world().AddMonster(300);
        MonsterDataOf(m)->bossNameId = c.bossName;
        MonsterDataOf(m)->pickSeed = c.pickSeed;
        world().SetBaseStat(m, 12, c.level);
        roll = c.roll;
        // 0x55 is the hook's last argument, and it reaches the giving routine as its fourth word
        // unchanged.
        EXPECT_EQ(::Class704SkillRuleHook(42, m, 0, 0x55), 1u) << c.what;
        EXPECT_EQ(give.last(),
                  (Words{static_cast<uint32_t>(c.skill), ToWord(m), static_cast<uint32_t>(c.giveLevel), 0x55}))
            << c.what;
        EXPECT_EQ(D2COMMON_GetSkillId(world().RightSkill(m), nullptr, 0), c.skill) << c.what;
        if (c.bossName == 37) {
            EXPECT_TRUE(rolled.calls().empty()) << c.what;
        } else {
            // The pick seed is widened as an unsigned 16-bit value before 1000 is added, so
            // negative seeds wrap instead of staying negative.
            EXPECT_EQ(seeded.last()[1], static_cast<uint32_t>(static_cast<uint16_t>(c.pickSeed) + 1000)) << c.what;
            EXPECT_EQ(pathValue.last(), Words{ToWord(m->path)}) << c.what;
        }
    }

    Unit* bare = world().AddMonster(300);
    // With no monster data, the boss name and pick seed cannot be read, so skill 42 is given at 70
    // / 7 = 10.
    bare->typeData = nullptr;
    world().SetBaseStat(bare, 12, 70);
    EXPECT_EQ(::Class704SkillRuleHook(42, bare, 0, 0), 1u);
    EXPECT_EQ(give.last(), (Words{42, ToWord(bare), 10, 0})) << "no monster data: the skill passed in";

    // Anything but a monster is left alone.
    world().ClearCalls();
    Unit* alice = world().AddPlayer("Alice");
    // Players and null units return 0 and touch nothing: no giving, no assignment and no unit log.
    EXPECT_EQ(::Class704SkillRuleHook(42, alice, 0, 0), 0u);
    EXPECT_EQ(::Class704SkillRuleHook(42, nullptr, 0, 0), 0u);
    EXPECT_TRUE(give.calls().empty());
    EXPECT_TRUE(world().Calls(acc::D2COMMON_AssignSkill).calls().empty());
    EXPECT_TRUE(world().UnitLog(alice).empty());
}

TEST(Class704SkillLevel, MonsterLevelOverSevenWithinOneToThirteen) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 1},  {3, 1},   {13, 1},  {14, 2},
                                                 {50, 7}, {91, 13}, {99, 13}, {-20, 1}};
    // The level is divided by 7 and clamped to 1..13: 13 gives 1, 14 gives 2, 91 gives 13, 99
    // gives 14 capped to 13, and -20 gives 1.
    for (const auto& [level, expected] : cases) EXPECT_EQ(Class704SkillLevel(level), expected) << level;
}

}   // namespace
}   // namespace mrvn
