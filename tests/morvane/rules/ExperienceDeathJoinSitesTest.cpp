// The host reaches the experience, death, level-99 and join hooks at their
// patched sites: every record where it sits, and host caller code of each
// shape (the four bridges, the stdcall and fastcall retargets, the function
// pointer) running into the hooks and back with the stack balanced and the
// host's kept registers kept.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/JoinHomeTown.h"
#include "morvane/rules/KillExperience.h"
#include "morvane/rules/PlayerDeath.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// D2Game offsets of the sites patched to bridge into MrvnIn_SkipWhenPlayerFlagged (first array)
// and into MrvnIn_GrantMaxLevelAura (second).
constexpr uint32_t kSkipSites[] = {0xDE7BA, 0xDE89D, 0xDE95F, 0xDE9DE, 0xDEB8E};
constexpr uint32_t kMaxLevelSites[] = {0xDE736, 0x5C03E};

// The expected records are grouped by target code, and ExpectRecordsAtSites checks each one at its
// module offset and kind. The totals are 5 + 2 + 1 + 1 = 9 bridges, 2 own-function retargets and 1
// function pointer: 12 records, all in D2Game.
TEST(ExperienceDeathJoinSites, EveryRecordAtItsSite) {
    const PatchKind bridge = PatchKind::RetargetToBridge;
    testing::SitesByTarget expected;
    for (uint32_t offset : kSkipSites) expected[Code(&MrvnIn_SkipWhenPlayerFlagged)].insert({kD2Game, offset, bridge});
    for (uint32_t offset : kMaxLevelSites) expected[Code(&MrvnIn_GrantMaxLevelAura)].insert({kD2Game, offset, bridge});
    expected[Code(&MrvnIn_ScaleByLevelDifference)] = {{kD2Game, 0xDC076, bridge}};
    expected[Code(&MrvnIn_ApplyHomeTownOnJoin)] = {{kD2Game, 0x2E43F, bridge}};
    expected[Code(&MrvnEdge_DistributeKillExperience)] = {{kD2Game, 0x77812, PatchKind::RetargetToOwn}};
    // The death hook is reached two ways, through a retargeted call at 0x798FE and through a
    // function pointer stored at 0xFA480.
    expected[Code(&MrvnEdge_HandlePlayerDeath)] = {{kD2Game, 0x798FE, PatchKind::RetargetToOwn},
                                                   {kD2Game, 0xFA480, PatchKind::OwnFunctionPointer}};

    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{
                                 {bridge, 9}, {PatchKind::RetargetToOwn, 2}, {PatchKind::OwnFunctionPointer, 1}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 12}}));
}

// Loading the game modules and applying the patch table (which must answer 1) makes the host
// caller code at each site run into the hooks.
class ExperienceDeathJoinCallers : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        alice_ = world().AddPlayer("Alice");
        world().Place(alice_, world().AddRoom(2, 0, 0, 100, 100), 10, 10);
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    GameInstance* game_ = nullptr;
    Unit* alice_ = nullptr;
};

TEST_F(ExperienceDeathJoinCallers, TheGainSitesHandTheUnitInEaxAndRemoveThree) {
    auto& host =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDE6D0, [](Unit*, GameInstance*, int32_t, uint32_t) { return 0xDE6u; });
    for (uint32_t site : kSkipSites)
        for (bool barred : {false, true}) {
            // The player's noExperience flag decides whether the hook skips the host. Each site is
            // tried both with and without it.
            PlayerDataOf(alice_)->noExperience = barred ? 1 : 0;
            world().ClearCalls();
            // Sentinel values in every register let ExpectCalleeSavedKept tell whether the hook or
            // the bridge changed a register the host expects kept.
            sim::Regs in = testing::kSentinelRegs;
            in.eax = ToWord(alice_);
            // The wrapper pushes game, 50 and 1234, then calls the patched site with the unit in
            // eax. The balanced stack checked below shows those three values were removed.
            const sim::CallOutcome out = sim::CallWithRegisters(
                testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {ToWord(game_), 50, 1234}), in, {}, 4);
            testing::ExpectCalleeSavedKept(out, in, site);
            // A barred player gets 0 without the host routine being called. Otherwise the host's
            // 0xDE6 comes back.
            EXPECT_EQ(out.regs.eax, barred ? 0u : 0xDE6u) << std::hex << site;
            if (barred) {
                EXPECT_TRUE(host.calls().empty());
            } else {
                // The host receives the unit from eax first, followed by the three pushed values
                // in order.
                EXPECT_EQ(host.last(), (Words{ToWord(alice_), ToWord(game_), 50, 1234})) << std::hex << site;
            }
        }
}

TEST_F(ExperienceDeathJoinCallers, TheScalingSiteTakesThreeRegisters) {
    int32_t* higher = CellTarget<int32_t>(D2GAME_HigherLevelScaleTable);
    // Entries 0 to 10 of the host's higher-level scale table are all set to 128, so the result
    // does not depend on which of them the level gap selects.
    for (int i = 0; i <= 10; ++i) higher[i] = 128;
    sim::Regs in = testing::kSentinelRegs;
    in.eax = 60;     // the gainer's level
    in.ecx = 40;     // the victim's
    in.edx = 1000;   // the value
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xDC076), {}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0xDC076);
    // With gainer level 60, victim level 40 and value 1000 in registers, the site returns 500.
    EXPECT_EQ(out.regs.eax, 500u);
}

TEST_F(ExperienceDeathJoinCallers, TheMaxLevelSitesHandTheUnitInEsi) {
    auto& host = MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB090, [](Unit*, int32_t) { return 0xEB0u; });
    // Base stat 12 is set to 98 on the player before the max-level sites are called.
    world().SetBaseStat(alice_, 12, 98);
    for (uint32_t site : kMaxLevelSites) {
        // The earned flags are cleared at each site, so the 0x4 bit checked below proves that this
        // particular site set it.
        PlayerDataOf(alice_)->earnedFlags = 0;
        sim::Regs in = testing::kSentinelRegs;
        in.esi = ToWord(alice_);
        const sim::CallOutcome out =
            sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, site), {77}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, site);
        EXPECT_EQ(out.regs.eax, 0xEB0u);
        // The host gets the unit taken from esi, followed by the pushed 77.
        EXPECT_EQ(host.last(), (Words{ToWord(alice_), 77}));
        EXPECT_EQ(PlayerDataOf(alice_)->earnedFlags, 0x4u) << std::hex << site;
    }
}

TEST_F(ExperienceDeathJoinCallers, TheJoinSiteTakesFourRegistersAndRemovesFour) {
    auto& host = MRVN_STAND_IN_BRIDGED(
        world(), D2GAME_Off4B500,
        [](uint32_t, uint32_t, uint32_t, Unit*, ClientRecord*, GameInstance*, uint32_t, uint32_t) { return 0x4B5u; });
    ClientRecord* join = PlayerDataOf(alice_)->client;
    sim::Regs in = testing::kSentinelRegs;
    in.eax = 0xA;
    in.ebx = 0xB;
    in.edi = 0xC;
    in.esi = ToWord(alice_);
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x2E43F), {ToWord(join), ToWord(game_), 0xD, 0xE}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0x2E43F);
    EXPECT_EQ(out.regs.eax, 0x4B5u);
    // The host receives eax, ebx, edi and esi in that order, then the four pushed values (join
    // record, game, 0xD, 0xE).
    EXPECT_EQ(host.last(), (Words{0xA, 0xB, 0xC, ToWord(alice_), ToWord(join), ToWord(game_), 0xD, 0xE}));
}

TEST_F(ExperienceDeathJoinCallers, TheKillSiteIsStdcall) {
    MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDC030,
                          [](uint32_t exp, Unit*, int32_t, GameInstance*, int32_t) { return exp; });
    auto& given =
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffDE6D0, [](Unit*, GameInstance*, int32_t, uint32_t) { return 1u; });
    // Stat 12 of the player (40) and stat 13 of the victim (900) arrive as the last two words of
    // the gain call.
    world().SetBaseStat(alice_, 12, 40);
    Unit* victim = world().AddMonster(5);
    world().SetBaseStat(victim, 13, 900);
    const sim::Regs in = testing::kSentinelRegs;
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x77812), {ToWord(game_), ToWord(alice_), ToWord(victim)}), in,
        {}, 4);
    // The callee-saved registers are kept with the three pushed values on the stack, which shows
    // the retargeted callee removed its own arguments.
    testing::ExpectCalleeSavedKept(out, in, 0x77812);
    EXPECT_EQ(given.last(), (Words{ToWord(alice_), ToWord(game_), 40, 900}));
}

TEST_F(ExperienceDeathJoinCallers, TheDeathCallAndPointerAreFastcall) {
    auto& host = MRVN_STAND_IN(world(), D2GAME_Off79730,
                               [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t) -> int32_t { return 0x797; });
    testing::CallerPage page;
    const Words values{0x11, 0x22, 0x33};
    // One caller runs through the retargeted call site, and the other through a call via the
    // function pointer at 0xFA480. Both pass game in ecx, the player in edx and three stack
    // values.
    uint8_t* callers[] = {testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x798FE), values),
                          page.CallerThrough(values, testing::SiteAt(kD2Game, 0xFA480))};
    uint16_t deaths = 0;
    for (uint8_t* caller : callers) {
        world().ClearCalls();
        sim::Regs in = testing::kSentinelRegs;
        in.ecx = ToWord(game_);
        in.edx = ToWord(alice_);
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        EXPECT_EQ(out.regs.eax, 0x797u);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        if (caller == callers[0]) {
            testing::ExpectCalleeSavedKept(out, in, 0x798FE);
        } else {
            EXPECT_EQ(out.regs.esi, 0u) << "the pointer's callee removed its three values";
        }
        EXPECT_EQ(host.last(), (Words{ToWord(game_), ToWord(alice_), 0x11, 0x22, 0x33}));
        // The deaths counter goes up once per caller, so each path counts the death exactly once.
        EXPECT_EQ(PlayerDataOf(alice_)->killDeathCounters[kCounterDeaths], ++deaths);
    }
}

}   // namespace
}   // namespace mrvn
