// The host reaches the transmutation engine at its three calls in D2Game: the
// button's call, the per-recipe match through its bridge and the output step,
// each running host caller code into the own function and back.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/CubeRecipes.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/rules/CubeWorld.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"

namespace mrvn {
namespace {

using testing::ToWord;

// Each of the three entry points must be recorded at exactly its D2Game offset with its patch
// kind. The matcher goes through a bridge, while the output step and the button go straight to the
// own function. The per-module tally of exactly three for D2Game shows that no other module
// received records.
TEST(CubeSites, EveryRecordAtItsSite) {
    const PatchKind bridge = PatchKind::RetargetToBridge, own = PatchKind::RetargetToOwn;
    const testing::FoundSites found = testing::ExpectRecordsAtSites({
        {Code(&MrvnIn_MatchCubeRecipe), {{kD2Game, 0x73463, bridge}}},
        {Code(&MrvnEdge_CreateCubeOutputs), {{kD2Game, 0x73493, own}}},
        {Code(&MrvnEdge_TransmuteCube), {{kD2Game, 0x734F2, own}}},
    });
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 3}}));
}

class CubeSiteCalls : public testing::CubeWorld {
protected:
    // The patch table has to be applied before any site is called, so that host caller code at
    // those offsets reaches the own functions; the ASSERT stops the test if applying does not
    // return 1. Every test then shares the same world: a one-ring recipe, a ring in the cube and
    // an amulet as the output the host makes.
    void SetUp() override {
        CubeWorld::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
        recipe_ = Recipe(1);
        ByClass(recipe_->inputs[0], ClassOf("rin "));
        ring_ = CubeItem("rin ");
        OutputsItem("amu ");
    }
    CubeRecipe* recipe_ = nullptr;
    Unit* ring_ = nullptr;
    // Sixteen zeroed bytes are handed to the host as the matched-item set. Only its address is
    // checked as it passes through, never its contents.
    uint8_t matchedSet_[16] = {};
};

TEST_F(CubeSiteCalls, TheButtonsCallRunsTheTransmute) {
    // Sentinel registers go in so that ExpectCalleeSavedKept can see the callee-saved registers
    // survive the round trip. A transmute must reach the host's output routine once and remove the
    // ring.
    const sim::Regs in = testing::kSentinelRegs;
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x734F2), {ToWord(game_), ToWord(player_)}), in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0x734F2u);
    EXPECT_EQ(world().Calls(acc::D2GAME_Off72220).calls().size(), 1u);
    EXPECT_EQ(removedItems_, (std::vector<Unit*>{ring_}));
}

TEST_F(CubeSiteCalls, TheMatchSiteTakesRecipeAndInventoryInRegisters) {
    // The matcher is forced both to accept and to refuse, and eax must carry 1 or 0 back to the
    // host caller each time. This site takes the recipe in eax and the inventory in ebx, beside
    // the two stack words.
    for (bool accepted : {true, false}) {
        matcher_ = [accepted](CubeRecipe*, int32_t) { return accepted; };
        sim::Regs in = testing::kSentinelRegs;
        in.eax = ToWord(recipe_);
        in.ebx = ToWord(player_->inventory);
        const sim::CallOutcome out = sim::CallWithRegisters(
            testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x73463), {ToWord(game_), ToWord(matchedSet_)}), in, {},
            4);
        EXPECT_EQ(out.regs.eax, accepted ? 1u : 0u);
        testing::ExpectCalleeSavedKept(out, in, 0x73463u);
    }
    // The host's matcher got the cube's items from the inventory handed over.
    const std::vector<uint32_t> call = world().Calls(acc::D2GAME_Off70240).last();
    EXPECT_EQ(call[1], ToWord(player_->inventory));
    EXPECT_EQ(call[2], ToWord(game_));
    EXPECT_EQ(call[5], ToWord(matchedSet_));
    EXPECT_EQ(matcherFirstItem_, ring_);
}

TEST_F(CubeSiteCalls, TheOutputSiteMakesTheOutputFromTheCube) {
    const sim::Regs in = testing::kSentinelRegs;
    // The output site takes four stack words and must return the made unit in eax. That unit's
    // class must be the amulet set in SetUp, and the set pointer must reach the host's output call
    // as its fourth word.
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x73493),
                                {ToWord(game_), ToWord(player_), ToWord(recipe_), ToWord(matchedSet_)}),
        in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0x73493u);
    ASSERT_NE(out.regs.eax, 0u);
    EXPECT_EQ(reinterpret_cast<Unit*>(out.regs.eax)->classId, ClassOf("amu "));
    EXPECT_EQ(removedItems_, (std::vector<Unit*>{ring_}));
    EXPECT_EQ(world().Calls(acc::D2GAME_Off72220).last()[3], ToWord(matchedSet_));
}

}   // namespace
}   // namespace mrvn
