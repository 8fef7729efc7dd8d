// A skill's state put on a target: a new or the running list, its end and end
// event, its stats filled by the host, the refusals; and skill 424's state on
// a target the caster may attack.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/rules/SkillEffectRules.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Most tests use skill 60 and state 130; 130 is below the state count of 150 set in SetUp.
constexpr int32_t kSkill = 60;
constexpr int32_t kState = 130;

class SkillEffectRulesTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        skills_ = world().MakeSkillRecords(500);
        world().MakeStateRecords(200);
        world().MakeItemStatCostRecords(512);
        // States at or above this count are refused, as the cases for 149 and 150 show.
        GameDataTables()->skillStateCount = 150;
        // Expiry frames count from 1000: at level 2 the length is 25*2 = 50, so the list ends at
        // 1050.
        world().game()->frame = 1000;
        skills_[kSkill].auraState = kState;
        skills_[kSkill].auraLengthCalc = 11;
        world().SetSkillCalc(kSkill, 11, [](Unit*, int32_t level) { return 25 * level; });
        // The stat-filling routine is replaced so its arguments can be checked; the next two host
        // calls do nothing.
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off448E0,
                              [](SkillRecord*, Unit*, StatList*, int32_t, int32_t) { return 0u; });
        MRVN_STAND_IN(world(), D2COMMON_Ord10418, [](Unit*) {});
        MRVN_STAND_IN(world(), D2GAME_Off96FA0, [](GameInstance*, Unit*) {});
    }
    // The ends of the state scheduled on the unit's wheel (kind 12, value 1 the state).
    static std::vector<uint32_t> StateEnds(Unit* unit, int32_t state) {
        std::vector<uint32_t> ends;
        for (TimedEvent* e = unit->timedEvents; e != nullptr; e = e->next)
            if (e->kind == 12 && e->parameter1 == state && e->callback == nullptr) ends.push_back(e->frame);
        return ends;
    }
    SkillRecord* skills_ = nullptr;
};

TEST_F(SkillEffectRulesTest, NewListThenTheSameListRenewed) {
    Unit* caster = world().AddMonster(7);
    Unit* target = world().AddPlayer("Alice");
    // The first cast makes a list tagged with the state, owned by the caster and ending at 1050.
    // It sets the state on the target and schedules exactly one end event.
    EXPECT_EQ(::SkillEffectRuleHook(target, world().game(), caster, kSkill, 2), 1u);
    StatList* list = world().ListByState(target, kState);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->flags & 2u, 2u);
    EXPECT_EQ(list->expiryFrame, 1050);
    EXPECT_EQ(list->ownerType, caster->type);
    EXPECT_EQ(list->ownerId, caster->unitId);
    // The list's callback, the second argument of the call that sets it, must be the bound address
    // of Off9F7A0.
    EXPECT_EQ(world().Calls(acc::D2COMMON_SetStatListCallback).last()[1],
              static_cast<uint32_t>(BoundAddress(acc::D2GAME_Off9F7A0)));
    EXPECT_TRUE(world().HasState(target, kState));
    EXPECT_EQ(StateEnds(target, kState), (std::vector<uint32_t>{1050}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord11039).last(), (Words{ToWord(target), kState, 1}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off448E0).last(),
              (Words{ToWord(&skills_[kSkill]), ToWord(caster), ToWord(list), kSkill, 2}));
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10418).last(), (Words{ToWord(target)}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off96FA0).last(), (Words{ToWord(world().game()), ToWord(target)}));

    // Again later at level 4: the same list, its end moved, one end event.
    world().game()->frame = 1020;
    // At frame 1020, level 4 lasts 100 frames and ends at 1120. The list is reused, no list is
    // allocated, and the 1050 end is replaced rather than kept beside the new one.
    world().ClearCalls();
    EXPECT_EQ(SkillEffectRuleHook(target, world().game(), caster, kSkill, 4), 1u);
    EXPECT_EQ(world().ListByState(target, kState), list);
    EXPECT_TRUE(world().Calls(acc::D2COMMON_AllocStatList).calls().empty());
    EXPECT_EQ(list->expiryFrame, 1120);
    EXPECT_EQ(StateEnds(target, kState), (std::vector<uint32_t>{1120}));

    // A monster target is not told through the player routine.
    Unit* wolf = world().AddMonster(8);
    // With a monster target the rule still succeeds, but the player routine is not called.
    world().ClearCalls();
    EXPECT_EQ(SkillEffectRuleHook(wolf, world().game(), caster, kSkill, 1), 1u);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off96FA0).calls().empty());
}

TEST_F(SkillEffectRulesTest, Refusals) {
    Unit* caster = world().AddMonster(7);
    Unit* target = world().AddPlayer("Alice");
    GameInstance* g = world().game();
    skills_[61].auraState = 150;   // the count itself
    skills_[62].auraState = -1;
    skills_[63].auraState = 149;   // the last state accepted
    world().SetSkillCalc(63, 0, 10);
    struct Case {
        const char* what;
        Unit* target;
        GameInstance* game;
        Unit* caster;
        uint32_t skill, result;
    };
    const Case cases[] = {
        {"no target", nullptr, g, caster, kSkill, 0},     {"no game", target, nullptr, caster, kSkill, 0},
        {"no caster", target, g, nullptr, kSkill, 0},     {"no record", target, g, caster, 9999, 0},
        {"state at the count", target, g, caster, 61, 0}, {"negative state", target, g, caster, 62, 0},
        {"the last state", target, g, caster, 63, 1},
    };
    // The expected result is also the expected number of stat-filling calls: each refusal stops
    // before it, and the accepted case reaches it once.
    for (const Case& c : cases) {
        world().ClearCalls();
        EXPECT_EQ(::SkillEffectRuleHook(c.target, c.game, c.caster, c.skill, 1), c.result) << c.what;
        EXPECT_EQ(world().Calls(acc::D2GAME_Off448E0).calls().size(), c.result) << c.what;
    }
}

TEST_F(SkillEffectRulesTest, Skill424StateOnAnAttackableTarget) {
    Unit* caster = world().AddMonster(7);
    Unit* target = world().AddPlayer("Alice");
    MRVN_STAND_IN(world(), D2COMMON_Ord10033, [](int32_t) { return 0; });   // no curse
    MRVN_STAND_IN(world(), D2COMMON_Ord10226, [](int32_t) { return 0; });
    // Length calc 5 at level 4 gives 50+4 = 54, so the list ends at 1054; stat calc 6 gives 3*4 =
    // 12 for stat 78, in the list of state 140.
    skills_[424].auraLengthCalc = 5;
    skills_[424].auraStatCalcs[0] = 6;
    skills_[424].auraStats[0] = 78;
    skills_[424].auraTargetState = 140;
    world().SetSkillCalc(424, 5, [](Unit*, int32_t level) { return 50 + level; });
    world().SetSkillCalc(424, 6, [](Unit*, int32_t level) { return 3 * level; });
    uint32_t attackable = 0;
    auto& check = MRVN_STAND_IN_BRIDGED(world(), D2GAME_CanAttackTarget,
                                        [&attackable](Unit*, Unit*, GameInstance*) { return attackable; });
    // When the target is not attackable, the result is 0 and no list is made; the attack check
    // receives caster, target and game, in that order.
    EXPECT_EQ(MrvnEdge_ApplyAltStateSkillState(world().game(), target, caster, 4), 0);
    EXPECT_EQ(check.last(), (Words{ToWord(caster), ToWord(target), ToWord(world().game())}));
    EXPECT_EQ(world().ListByState(target, 140), nullptr);

    attackable = 1;
    EXPECT_EQ(MrvnEdge_ApplyAltStateSkillState(world().game(), target, caster, 4), 1);
    StatList* list = world().ListByState(target, 140);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->skillId, 424);
    EXPECT_EQ(list->skillLevel, 4);
    EXPECT_EQ(list->expiryFrame, 1054);
    EXPECT_EQ(world().ListStat(list, 78), 12);
}

}   // namespace
}   // namespace mrvn
