// A skill put in a unit's hand: the hand set, the client told, skills that
// run by themselves stopped and started.
#include <gtest/gtest.h>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/functions/SkillUse.h"
#include "morvane/shared/GameHelpers.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

class SkillUse : public testing::WorldTest {
protected:
    // Makes 200 state records and 400 skill records, keeping the skills in skills_ so tests can
    // set their flags. It then answers the three host calls the code makes: Ord10537 writes 17
    // through its value pointer, Off8B710 does nothing, and OffA1D10 returns 0. Every call is
    // recorded for the checks.
    void SetUp() override {
        WorldTest::SetUp();
        world().MakeStateRecords(200);
        skills_ = world().MakeSkillRecords(400);
        MRVN_STAND_IN(world(), D2COMMON_Ord10537,
                      [](UnitSkill*, int32_t* value, int32_t, int32_t, int32_t) { *value = 17; });
        MRVN_STAND_IN(world(), D2GAME_Off8B710, [](ClientRecord*, int32_t, int32_t, int32_t) {});
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffA1D10, [](int32_t, Unit*, GameInstance*, int32_t) { return 0; });
    }
    // Collects the fourth word, the skill, of each recorded OffA1D10 call in call order. The tests
    // read this as the skills started since the last ClearCalls.
    Words Started() {
        Words skills;
        for (const Words& call : world().Calls(acc::D2GAME_OffA1D10).calls()) skills.push_back(call[3]);
        return skills;
    }
    SkillRecord* skills_ = nullptr;
};

// Hand 0 is checked as the right hand and hand 1 as the left. The 17 written by Ord10537 for the
// new skill reappears as the last word of the client call.
TEST_F(SkillUse, TheHandIsSetAndAPlayersClientTold) {
    Unit* alice = world().AddPlayer("Alice");
    UnitSkill* blaze = world().GiveSkill(alice, 41, 3);
    UnitSkill* bolt = world().GiveSkill(alice, 42, 1);
    EXPECT_EQ(PrepareUnitSkillUse(alice, 0, 41, kAnyOwner), 1u);
    EXPECT_EQ(world().RightSkill(alice), blaze);
    EXPECT_EQ(world().Calls(acc::D2COMMON_Ord10537).last()[0], ToWord(blaze));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off8B710).last(), (Words{ToWord(PlayerDataOf(alice)->client), 0, 41, 17}));
    EXPECT_EQ(PrepareUnitSkillUse(alice, 1, 42, kAnyOwner), 1u);
    EXPECT_EQ(world().LeftSkill(alice), bolt);
    // Setting the left hand leaves the right one as it was.
    EXPECT_EQ(world().RightSkill(alice), blaze);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off8B710).last(), (Words{ToWord(PlayerDataOf(alice)->client), 1, 42, 17}));

    // The monster gets the same skill and hand as Alice. That isolates the player check as the
    // reason no further client call is made.
    Unit* wolf = world().AddMonster(7);
    world().GiveSkill(wolf, 41, 3);
    EXPECT_EQ(PrepareUnitSkillUse(wolf, 0, 41, kAnyOwner), 1u);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off8B710).calls().size(), 2u) << "only players have a client to tell";
    EXPECT_TRUE(Started().empty());
}

// Skill 5 returns the data tables' address and leaves the unit log empty. Skill 44, which Alice
// lacks, returns 0 after her state-85 list is removed and the state bit cleared, with no hand set
// and no client call.
TEST_F(SkillUse, Skill5ChangesNothingAndAMissingSkillRefusesAfterState85) {
    Unit* alice = world().AddPlayer("Alice");
    EXPECT_EQ(PrepareUnitSkillUse(alice, 0, 5, kAnyOwner), ToWord(GameDataTables()));
    EXPECT_TRUE(world().UnitLog(alice).empty());
    StatList* list = world().NewStatList(0, 85);
    world().Attach(alice, list);
    world().SetState(alice, 85, true);
    EXPECT_EQ(PrepareUnitSkillUse(alice, 0, 44, kAnyOwner), 0u);
    EXPECT_FALSE(world().HasState(alice, 85));
    EXPECT_EQ(world().RightSkill(alice), nullptr);
    EXPECT_TRUE(world().Calls(acc::D2GAME_Off8B710).calls().empty());
}

TEST_F(SkillUse, SelfRunningSkillsStopLeavingAndStartArriving) {
    Unit* alice = world().AddPlayer("Alice");
    // Bit 0x20 marks skills 60 to 62 for the start calls, while 63 stays plain. Skill 60 is also
    // tied to state 120.
    skills_[60].flags = 0x20;
    skills_[60].auraState = 120;
    skills_[61].flags = 0x20;
    skills_[62].flags = 0x20;
    world().GiveSkill(alice, 60, 1);
    world().GiveSkill(alice, 61, 1);
    world().GiveSkill(alice, 62, 1);
    world().GiveSkill(alice, 63, 1);
    PrepareUnitSkillUse(alice, 0, 60, kAnyOwner);
    PrepareUnitSkillUse(alice, 1, 62, kAnyOwner);
    // Setting the right hand to 60 starts 60. Setting the left hand to 62 starts 62, then starts
    // the right hand's 60 again.
    EXPECT_EQ(Started(), (Words{60, 62, 60}));
    world().ClearCalls();

    StatList* aura = world().NewStatList(0, 120);
    world().Attach(alice, aura);
    world().SetState(alice, 120, true);
    // There are three kind-8 events, two for any skill (-1) and one for skill 60, plus one kind-7
    // event for any skill. Afterwards one of each kind must remain.
    world().AddTimedEvent(alice, 8, -1);
    world().AddTimedEvent(alice, 8, 60);
    world().AddTimedEvent(alice, 7, -1);
    world().AddTimedEvent(alice, 8, -1);

    // Replacing 60 in the right hand drops the state-120 list and the state bit that belong to it.
    PrepareUnitSkillUse(alice, 0, 61, kAnyOwner);
    EXPECT_EQ(world().ListByState(alice, 120), nullptr);
    EXPECT_FALSE(world().HasState(alice, 120));
    EXPECT_EQ(world().CountTimedEvents(alice, 8), 1) << "only kind-8 events of any skill (-1) go";
    EXPECT_EQ(world().CountTimedEvents(alice, 7), 1);
    EXPECT_EQ(Started(), (Words{61, 62})) << "the new skill, then the other hand's";
    // The start call passes the data tables, the unit, the game and the skill, in that order.
    EXPECT_EQ(world().Calls(acc::D2GAME_OffA1D10).last(),
              (Words{ToWord(GameDataTables()), ToWord(alice), ToWord(world().game()), 62}));

    world().ClearCalls();
    PrepareUnitSkillUse(alice, 0, 63, kAnyOwner);   // a plain skill replaces 61
    // A plain skill in the right hand starts nothing of its own, yet the left hand's 62 is still
    // restarted.
    EXPECT_EQ(Started(), (Words{62}));
}

}   // namespace
}   // namespace mrvn
