// The host reaches the animation routines at their patched sites: every
// record where the host's code calls them, and caller code at a real site of
// each kind running into the routine and back with its stack balanced.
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
#include "morvane/core/ids/TimedEventKinds.h"
#include "morvane/rules/AnimationFrames.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;

TEST(AnimationFrameSites, EveryRecordAtItsSite) {
    const PatchKind toBridge = PatchKind::RetargetToBridge, toOwn = PatchKind::RetargetToOwn;
    testing::SitesByTarget expected;
    for (uint32_t offset : {0x76017u, 0x781A6u, 0x78216u, 0x78819u, 0x78886u, 0x79F21u})
        expected[Code(&MrvnIn_UpdateUnitAnimationFrames)].insert({kD2Game, offset, toBridge});
    expected[Code(&MrvnIn_ShortenUnitAnimation)] = {{kD2Game, 0xA3603, toBridge}};
    for (uint32_t offset :
         {0x75FE2u, 0x781A0u, 0x78210u, 0x782E6u, 0x7831Du, 0x786D7u, 0x78813u, 0x78880u, 0x79837u, 0x79F1Bu})
        expected[Code(&MrvnIn_RemovePendingAnimationEvents)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0x7849Cu, 0x78584u})
        expected[Code(&MrvnIn_TargetTypeRuleHook)].insert({kD2Game, offset, toBridge});
    for (uint32_t offset : {0x759BFu, 0x75A0Bu, 0x75D47u, 0x75D5Du, 0x75D8Cu, 0x76A1Fu})
        expected[Code(&MrvnEdge_AdvanceUnitAnimationFrame)].insert({kD2Game, offset, toOwn});
    expected[Code(&MrvnEdge_ChargerSkillModeHook)] = {{kD2Game, 0x76F29, toOwn}};
    expected[Code(&MrvnEdge_ChargerFrameHook)] = {{kD2Game, 0x76FC5, toOwn}};
    expected[Code(&::ForwardOff782F0Hook)] = {{kD2Game, 0x798E0, toOwn}};

    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{toBridge, 19}, {toOwn, 9}}));
}

class AnimationFrameCallers : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world().game()->frame = 1000;
        MRVN_STAND_IN(world(), D2COMMON_Ord10031, [](Unit*) { return 0; });
        LoadGameModules();
    }
    Unit* Animated() {
        Unit* wolf = world().AddMonster(7);
        auto* bytes = world().Allocate<uint8_t>(0x10 + kAnimationFrames);
        bytes[0x10 + 2] = 1;
        wolf->animationData = reinterpret_cast<AnimationData*>(bytes);
        wolf->animationRate = 256;
        wolf->animationLength = 1024;
        return wolf;
    }
};

TEST_F(AnimationFrameCallers, BridgedSitesRunIntoTheRoutinesAndBack) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* wolf = Animated();
    const uint32_t game = ToWord(world().game());

    // The update: the unit in esi, the game pushed and removed.
    sim::Regs in = testing::kSentinelRegs;
    in.esi = ToWord(wolf);
    sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x76017), {game}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, "update");
    ASSERT_EQ(world().timedEventCalls().size(), 2u);
    EXPECT_EQ(world().timedEventCalls()[0].parameter1, 1);
    EXPECT_EQ(world().timedEventCalls()[0].frame, 1002u);
    EXPECT_EQ(world().timedEventCalls()[1].frame, 1004u);

    // The removal: the game in eax, the unit in ebx.
    in = testing::kSentinelRegs;
    in.eax = game;
    in.ebx = ToWord(wolf);
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x75FE2), {}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, "removal");
    EXPECT_EQ(wolf->timedEvents, nullptr);

    // The command-type rule: unit, game and type in eax, ebx and esi.
    Unit* player = world().AddPlayer("P");
    player->mode = 0;
    for (auto [type, answer] : {std::pair{2u, 0u}, std::pair{17u, 1u}}) {
        in = testing::kSentinelRegs;
        in.eax = ToWord(player);
        in.ebx = game;
        in.esi = type;
        out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x7849C), {}), in, {}, 4);
        EXPECT_EQ(out.regs.eax, answer);
        testing::ExpectCalleeSavedKept(out, in, "command type");
    }
}

// The shortening: the unit in esi, game and percent pushed and removed. The
// unit's pending action event goes and its clock moves by the percent of the
// frames elapsed since its start.
TEST_F(AnimationFrameCallers, ShorteningSiteRunsIntoTheRoutineAndBack) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    for (const auto& [percent, clock] : {std::pair{50u, 995 * 256}, std::pair{0u, 990 * 256}}) {
        Unit* wolf = Animated();
        wolf->animationClock = 990 * 256;
        world().AddTimedEvent(wolf, kTimedEventActionFrame);
        sim::Regs in = testing::kSentinelRegs;
        in.esi = ToWord(wolf);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0xA3603), {ToWord(world().game()), percent}), in, {}, 4);
        testing::ExpectCalleeSavedKept(out, in, 0xA3603);
        EXPECT_EQ(wolf->animationClock, clock) << percent;
        ASSERT_FALSE(world().UnitLog(wolf).empty()) << percent;
        EXPECT_EQ(world().UnitLog(wolf).front(), "RemoveTimedEvent 0") << percent;
    }
}

TEST_F(AnimationFrameCallers, DirectSitesAreStdcallWithTheUnit) {
    ASSERT_EQ(ApplyPatchTable(), 1);
    Unit* wolf = Animated();
    wolf->animationClock = 256;
    const sim::Regs in = testing::kSentinelRegs;
    sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x759BF), {ToWord(wolf)}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, "advance");
    EXPECT_EQ(wolf->frameActionCode, 1);
    EXPECT_EQ(wolf->animationClock, 512);

    // A unit that is not charging: the frame hook is the advance.
    out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x76FC5), {ToWord(wolf)}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, "class-991 frame hook");
    EXPECT_EQ(wolf->frameActionCode, 0);
    EXPECT_EQ(wolf->animationClock, 768);
}

// The forward keeps the caller's registers and flags and every value but the
// second and third, and the host routine removes what its convention says.
TEST_F(AnimationFrameCallers, TheForwardZeroesTwoValuesAndLeavesTheRest) {
    sim::Recorder routine(0x7777, 16, 6);
    sim::PlaceRoutine("D2Game.dll", 0x782F0, routine.entry());
    ASSERT_EQ(ApplyPatchTable(), 1);
    const std::vector<uint32_t> values = {0x11, 0x22, 0x33, 0x44};
    const uint32_t flags = 0x8D7;   // carry, parity, adjust, zero, sign, overflow
    sim::CallOutcome out = sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x798E0), values),
                                                  testing::kSentinelRegs, {}, 4, flags);
    ASSERT_EQ(routine.calls().size(), 1u);
    const sim::RecordedCall& call = routine.last();
    EXPECT_EQ(std::vector<uint32_t>(call.stack.begin(), call.stack.begin() + 4),
              (std::vector<uint32_t>{0x11, 0, 0, 0x44}));
    EXPECT_EQ(call.returnAddress, ToWord(testing::SiteAt(kD2Game, 0x798E0 + 4)))
        << "the routine returns to the host's caller";
    const sim::Regs in = testing::kSentinelRegs;
    EXPECT_EQ(call.regs.eax, in.eax);
    EXPECT_EQ(call.regs.ecx, in.ecx);
    EXPECT_EQ(call.regs.edx, in.edx);
    EXPECT_EQ(call.regs.ebx, in.ebx);
    EXPECT_EQ(call.regs.esi, in.esi);
    EXPECT_EQ(call.regs.edi, in.edi);
    EXPECT_EQ(call.regs.ebp, in.ebp);
    EXPECT_EQ(call.eflags & 0x8D5u, flags & 0x8D5u);
    EXPECT_EQ(out.regs.eax, 0x7777u);
    EXPECT_EQ(out.bytesRemoved, 0);

    // A routine that leaves its values to the caller: the caller removes them.
    routine.setPopBytes(0);
    out = sim::CallWithRegisters(testing::WrapHostCallAtMeasured(testing::SiteAt(kD2Game, 0x798E0), values),
                                 testing::kSentinelRegs, {}, 4);
    EXPECT_EQ(out.regs.esi, 16u) << "four values left for the caller";
    EXPECT_EQ(routine.last().stack[1], 0u);
    EXPECT_EQ(routine.last().stack[2], 0u);
    EXPECT_EQ(routine.last().stack[3], 0x44u);
}

}   // namespace
}   // namespace mrvn
