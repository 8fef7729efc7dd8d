// Which skill a unit holds: the left skill selected only when the host's code
// allows it, self-running skill states cleared when the hands switch, and the
// skill-set steps skipped for the kept set.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/SkillSelectionRules.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Each test gets 200 state records and 400 skill records. The fixture also registers do-nothing
// bodies for the host routines that selecting and switching skills reach: Ord10537, Off8B710, the
// bridged OffA1D10 (which answers 0) and Ord10418. This lets the rules run to their end, and lets
// their calls be checked afterwards through world().Calls.
class SkillSelectionRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeStateRecords(200);
        skills_ = world().MakeSkillRecords(400);
        MRVN_STAND_IN(world(), D2COMMON_Ord10537, [](UnitSkill*, int32_t*, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN(world(), D2GAME_Off8B710, [](ClientRecord*, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA1D10, [](int32_t, Unit*, GameInstance*, int32_t) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) {});
    }
    SkillRecord* skills_ = nullptr;
};

// Each code gets a fresh player with skill 44. The check receives the unit and that skill, and its
// code comes back unchanged. Codes 2 and 7 leave no left skill and make no Off8B710 call. Codes 0,
// 1 and 3 select the skill and do make the call.
TEST_F(SkillSelectionRulesTest, LeftSkillIsSelectedUnlessTheHostRefuses) {
    int32_t code = 0;
    auto& check = MRVN_STAND_IN(world(), D2COMMON_Ord10787, [&code](Unit*, UnitSkill*) { return code; });
    for (int32_t c : {2, 7, 0, 1, 3}) {
        Unit* alice = world().AddPlayer("Alice");
        UnitSkill* skill = world().GiveSkill(alice, 44, 1, 0, 12);
        code = c;
        EXPECT_EQ(MrvnEdge_SelectLeftSkillIfUsable(alice, 44, 12), c);
        EXPECT_EQ(check.last(), (Words{ToWord(alice), ToWord(skill)})) << c;
        const bool refused = c == 2 || c == 7;
        EXPECT_EQ(world().LeftSkill(alice), refused ? nullptr : skill) << c;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off8B710).calls().empty(), refused) << c;
        // Clearing the recorded calls lets the next code's last() and empty() see only its own
        // calls.
        world().ClearCalls();
    }
}

// Only skills with flag 0x20 count as self-running. Here those are 60 (left, state 120) and 61
// (right, state 121). Both states and their lists go, so exactly two lists are freed. The switch
// then calls Ord10418 with the unit and returns the bridged OffA1280's answer for the unit and the
// second argument.
TEST_F(SkillSelectionRulesTest, SwitchClearsSelfRunningStatesOfBothHands) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA1280, [](Unit*, uint32_t) { return 0x61u; });
    Unit* alice = world().AddPlayer("Alice");
    skills_[60].flags = 0x20;
    skills_[60].auraState = 120;
    skills_[61].flags = 0x20;
    skills_[61].auraState = 121;
    skills_[62].auraState = 122;   // a plain skill keeps its state
    world().GiveSkill(alice, 60, 1);
    world().GiveSkill(alice, 61, 1);
    world().GiveSkill(alice, 62, 1);
    D2COMMON_SetLeftSkill(alice, 60, -1);
    D2COMMON_SetRightSkill(alice, 61, -1);
    for (int32_t state : {120, 121, 122}) {
        world().Attach(alice, world().NewStatList(0, state));
        world().SetState(alice, state, true);
    }
    // A kind-8 timed event is added so the test can show that the switch leaves events in place.
    world().AddTimedEvent(alice, 8, -1);

    EXPECT_EQ(::ClearSkillStatesOnSwitch(alice, 0x33), 0x61u);
    EXPECT_EQ(world().ListByState(alice, 120), nullptr);
    EXPECT_EQ(world().ListByState(alice, 121), nullptr);
    EXPECT_FALSE(world().HasState(alice, 120));
    EXPECT_FALSE(world().HasState(alice, 121));
    EXPECT_EQ(world().freedLists().size(), 2u);
    EXPECT_EQ(world().CountTimedEvents(alice, 8), 1) << "a switch removes no events";
    EXPECT_EQ(host.last(), (Words{ToWord(alice), 0x33}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10418).last(), (Words{ToWord(alice)}));

    // Then with a plain right skill: its state stays.
    D2COMMON_SetRightSkill(alice, 62, -1);
    ::ClearSkillStatesOnSwitch(alice, 0);
    // Skill 62 has no 0x20 flag, so switching with it in the right hand keeps state 122 and its
    // list.
    EXPECT_TRUE(world().HasState(alice, 122));
    EXPECT_NE(world().ListByState(alice, 122), nullptr);
}

// Skills 0, 255, 260, 270 and 275 belong to the kept set; a unit with one of them active, or with
// no active skill, is left alone. For skills 40 and 256, KeepStateListForSkillSet frees the
// attached list. ResetUnitForSkillSet then calls Ord10993 once and returns its 0x2D; in every
// other case it returns 0.
TEST_F(SkillSelectionRulesTest, SkillSetStepsSkipTheKeptSet) {
    auto& reset = MRVN_STAND_IN(world(), D2COMMON_Ord10993, [](Unit*) { return 0x2D; });
    struct Case {
        const char* what;
        int32_t activeSkill;   // -1: none
        bool acts;
    };
    const Case cases[] = {
        {"skill 0 of the set", 0, false},        {"skill 255 of the set", 255, false},
        {"skill 275 of the set", 275, false},    {"skill 260 of the set", 260, false},
        {"skill 270 of the set", 270, false},    {"skill 40", 40, true},
        {"skill 256 beside the set", 256, true}, {"no active skill", -1, false},
    };
    for (const Case& c : cases) {
        Unit* wolf = world().AddMonster(7);
        if (c.activeSkill >= 0) world().SetActiveSkill(wolf, world().GiveSkill(wolf, c.activeSkill, 1));
        StatList* list = world().NewStatList();
        world().Attach(wolf, list);
        const size_t freed = world().freedLists().size();
        MrvnEdge_KeepStateListForSkillSet(wolf, list);
        EXPECT_EQ(world().freedLists().size(), freed + (c.acts ? 1 : 0)) << c.what;
        // The calls are cleared before the reset so that reset.calls() counts only this case.
        world().ClearCalls();
        EXPECT_EQ(MrvnEdge_ResetUnitForSkillSet(wolf), c.acts ? 0x2D : 0) << c.what;
        EXPECT_EQ(reset.calls().size(), c.acts ? 1u : 0u) << c.what;
    }
}

// The value passes through untouched and the ordinal's answer comes back as is: 14 goes in and 14
// × 3 = 42 comes out.
TEST_F(SkillSelectionRulesTest, RedirectHandsTheValueToTheOrdinal) {
    auto& ordinal = MRVN_STAND_IN(world(), D2COMMON_Ord10029, [](uint32_t value) { return value * 3; });
    EXPECT_EQ(MrvnEdge_RedirectToD2CommonOrd10029(14), 42u);
    EXPECT_EQ(ordinal.last(), (Words{14}));
}

}   // namespace
}   // namespace mrvn
