// The host reaches the hit effects and the object triggers at their patched
// sites: every record where the host's code calls them, and caller code at a
// bridged site, a direct stdcall site and a direct fastcall site running into
// the rule and back with the stack balanced.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/ids/StateIds.h"
#include "morvane/rules/CombatHitEffects.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

TEST(CombatEffectSites, EveryRecordAtItsSite) {
    // The stun, shortened-stun and object-trigger sites, whose callers pass their values in
    // registers in the run below, retarget to a bridge; the poison, skill-hit, skill-target and
    // object-rule sites retarget straight to the rule's own function.
    const PatchKind toBridge = PatchKind::RetargetToBridge, toOwn = PatchKind::RetargetToOwn;
    testing::SitesByTarget expected;
    expected[Code(&MrvnIn_ApplyStunState)] = {{kD2Game, 0xDE288, toBridge}};
    expected[Code(&MrvnIn_ShortenStunOnHit)] = {{kD2Game, 0xDD41B, toBridge}};
    // The object trigger is called from two places in D2Game, so its set holds two records.
    expected[Code(&MrvnIn_TriggerObjectForNearbyPlayers)] = {{kD2Game, 0x6E219, toBridge},
                                                             {kD2Game, 0x6E427, toBridge}};
    expected[Code(&MrvnEdge_ApplyPoisonState)] = {{kD2Game, 0xDE2AF, toOwn}};
    expected[Code(&MrvnEdge_GrantSkillHitGrantStateOnSkillHit)] = {{kD2Game, 0x4DC47, toOwn}};
    // Each offset is inserted into one shared set, so the skill-target hook expects four records
    // under a single key.
    for (uint32_t offset : {0x4C58Eu, 0x4C5BCu, 0x4C6ACu, 0x4C6F7u})
        expected[Code(&MrvnEdge_SetSkillTargetBothHook)].insert({kD2Game, offset, toOwn});
    for (uint32_t offset : {0x6ADE8u, 0x6AE14u, 0x6AEBEu, 0x6E0FCu, 0x6E10Eu, 0x6E329u})
        expected[Code(&MrvnEdge_ObjectTriggerRule)].insert({kD2Game, offset, toOwn});

    // ExpectRecordsAtSites checks each listed record against the records found at that module and
    // offset, and reports what it found per module.
    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    // The expected records add up to 1 + 1 + 2 + 1 + 1 + 4 + 6 = 16, all in D2Game; a record found
    // in any other module, or an extra one, changes this map.
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 16}}));
}

// Loads the game modules and applies the patch table, so that calling the host's code at a site
// runs into the rules through the retargeted calls.
class CombatEffectSitesRun : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The record tables are sized to cover monster class 20 and skill 30, which the test uses.
        world().MakeMonsterClassRecords(100);
        world().MakeSkillRecords(300);
        // At frame 500, a 25-frame stun ends at frame 525.
        world().game()->frame = 500;
        room_ = world().AddRoom(2, 1000, 1000, 200, 200);
        // With both ordinals answering 0, the stun is neither refused nor capped at 13 (see
        // StunLengths).
        MRVN_STAND_IN(world(), D2COMMON_Ord10064, [](Unit*) { return 0; });
        MRVN_STAND_IN(world(), D2COMMON_Ord11104, [](Unit*) { return 0; });
        LoadGameModules();
        // ApplyPatchTable must answer 1 here; an ASSERT in SetUp ends the test before any site is
        // called.
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    Unit* Monster() {
        Unit* monster = world().AddMonster(20);
        // The stunnable flag lives on the class record, so it is set for every monster of class
        // 20.
        GetMonStatsRecord(20)->stunnable = 1;
        world().Place(monster, room_, 1050, 1050);
        return monster;
    }
    Room* room_ = nullptr;
};

TEST_F(CombatEffectSitesRun, HostCallsRunIntoTheEffectsAndBack) {
    Unit* player = world().AddPlayer("Alice");
    world().Place(player, room_, 1060, 1060);
    Unit* wolf = Monster();

    // The stun (eax attacker, edi defender; frames pushed).
    sim::Regs in = testing::kSentinelRegs;
    in.eax = ToWord(player);
    in.edi = ToWord(wolf);
    // The wrapper pushes 25 as the stun's frames and calls the host's code at the bridged site, so
    // the bridge must hand eax and edi to the rule and restore the registers afterwards.
    sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDE288), {25}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    // 500 + 25 = 525, the same length as a direct call to the rule.
    EXPECT_EQ(world().ListByState(wolf, kStateStunned)->expiryFrame, 525);
    testing::ExpectCalleeSavedKept(out, in, "stun");

    // The shortened stun (ebx attacker, ecx game, edx defender; five values
    // pushed for the host's routine, which gets them with game and defender).
    auto& fallback =
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 3; });
    Unit* bob = world().AddPlayer("Bob");
    // Bob carries a stun that ends at frame 520 and is owned by the player, so this is a player
    // hitting a player.
    world().Attach(bob, world().NewStatList(2, kStateStunned, 520, 0, player->unitId));
    in = testing::kSentinelRegs;
    in.ebx = ToWord(player);
    in.ecx = ToWord(world().game());
    in.edx = ToWord(bob);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDD41B), {11, 12, 13, 14, 15}), in,
                                 {}, 4);
    EXPECT_EQ(out.regs.eax, 3u);
    // The five pushed values reach the routine after the game and the defender, in their pushed
    // order.
    EXPECT_EQ(fallback.last(), (std::vector<uint32_t>{ToWord(world().game()), ToWord(bob), 11, 12, 13, 14, 15}));
    // A player's hit moves a player's stun two frames earlier: 520 becomes 518.
    EXPECT_EQ(world().ListByState(bob, kStateStunned)->expiryFrame, 518);
    testing::ExpectCalleeSavedKept(out, in, "shortened stun");

    // The object trigger (edi object; one value pushed).
    ObjectClassRecord* record = world().AddObjectRecord(40, u"Shrine");
    // Range 10 and kind 2: the player at (1060, 1060) is 2 away from the shrine at (1062, 1062),
    // and for kinds above 1 the host's trigger routine gives the answer.
    record->triggerRange = 10;
    record->triggerKind = 2;
    Unit* shrine = world().AddObject(40);
    world().Place(shrine, room_, 1062, 1062);
    auto& trigger = MRVN_STAND_IN(world(), D2GAME_OffF42D0, [](uint32_t, Unit*, Unit*, int32_t) { return 1; });
    in = testing::kSentinelRegs;
    in.edi = ToWord(shrine);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x6E219), {0x77}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    // The pushed 0x77 leads, followed by the object, the nearby player and 1.
    EXPECT_EQ(trigger.last(), (std::vector<uint32_t>{0x77, ToWord(shrine), ToWord(player), 1}));
    testing::ExpectCalleeSavedKept(out, in, "object trigger");

    // A direct stdcall site: the poison's four values pushed and removed.
    in = testing::kSentinelRegs;
    // The four pushed values are attacker, defender, amount 30 and frames 40, and the callee must
    // take them off the stack for the stack to stay balanced.
    out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDE2AF), {ToWord(player), ToWord(wolf), 30, 40}), in, {}, 4);
    EXPECT_EQ(out.regs.eax, 1u);
    // Stat 74 of the poison list holds the negated amount: 30 becomes -30.
    EXPECT_EQ(world().ListStat(world().ListByState(wolf, kStatePoisoned), 74), -30);
    testing::ExpectCalleeSavedKept(out, in, "poison");

    // A direct fastcall site: game in ecx, unit in edx, the target pushed.
    world().SetActiveSkill(player, world().GiveSkill(player, 30, 1));
    // Ord10631 answers 4 for the skill.
    MRVN_STAND_IN(world(), D2COMMON_Ord10631, [](UnitSkill*) { return 4; });
    in = testing::kSentinelRegs;
    in.ecx = ToWord(world().game());
    in.edx = ToWord(player);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x4DC47), {ToWord(wolf)}), in, {}, 4);
    EXPECT_NE(world().ListByState(player, kStateSkillHitGrant), nullptr);
    // The host's hit step gets the game, the unit from edx and the target pushed onto the stack.
    EXPECT_EQ(world().damageSteps().back().args,
              (std::vector<uint32_t>{ToWord(world().game()), ToWord(player), ToWord(wolf)}));
    testing::ExpectCalleeSavedKept(out, in, "skill hit grant");
}

}   // namespace
}   // namespace mrvn
