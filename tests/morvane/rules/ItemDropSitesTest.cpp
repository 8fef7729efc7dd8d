// The host reaches the drop hooks at their patched sites: every record where
// it sits, and host caller code of both bridge shapes (registers and three
// stack values; ebx and five stack values) running into the hooks and back
// with the stack balanced, the host's kept registers kept and the item in eax.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/rules/ItemDropHooks.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;

// Both convert sites, plus one site for each other hook, are bridge retargets in D2Game. The
// totals confirm four such rows, all of one kind and one module.
TEST(ItemDropSites, EveryRecordAtItsSite) {
    const PatchKind bridge = PatchKind::RetargetToBridge;
    testing::SitesByTarget expected;
    expected[Code(&MrvnIn_ConvertDropToStackCode)] = {{kD2Game, 0x5FA19, bridge}, {kD2Game, 0x5CB65, bridge}};
    expected[Code(&MrvnIn_CreateDropItemHook)] = {{kD2Game, 0xE97D8, bridge}};
    expected[Code(&MrvnIn_CreateDropAtUnit)] = {{kD2Game, 0x12A0C, bridge}};

    const testing::FoundSites found = testing::ExpectRecordsAtSites(expected);
    EXPECT_EQ(found.perKind, (std::map<PatchKind, int>{{bridge, 4}}));
    EXPECT_EQ(found.perModule, (std::map<int, int>{{kD2Game, 4}}));
}

// Difficulty 1 is not the map test's Hell, so a rune drop here brings no map with it. The patch
// table must apply, returning 1, before any caller runs.
class ItemDropCallers : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        game_ = world().game();
        game_->difficulty = 1;
        monster_ = world().AddMonster(7);
        world().Place(monster_, world().AddRoom(109, 0, 0, 100, 100), 40, 50);
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
    GameInstance* game_ = nullptr;
    Unit* monster_ = nullptr;
};

// The three stack values are the game, quality 5 and last 0. The hook must forward the stacked
// code with quality 2 while last stays 0.
TEST_F(ItemDropCallers, TheRuneSiteTakesThreeRegistersAndRemovesThree) {
    sim::Regs in = testing::kSentinelRegs;
    in.eax = 30;                 // the item level
    in.ecx = ItemCode("r08 ");   // the code
    in.edx = ToWord(monster_);   // the unit
    const sim::CallOutcome out = sim::CallWithRegisters(
        testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x5FA19), {ToWord(game_), 5, 0}), in, {}, 4);
    // The registers the host expects kept must come back as they went in.
    testing::ExpectCalleeSavedKept(out, in, 0x5FA19);
    EXPECT_EQ(world().Calls(acc::D2GAME_DropItemByCode).calls(),
              (std::vector<Words>{{30, ItemCode("r08s"), ToWord(monster_), ToWord(game_), 2, 0}}));
    ASSERT_FALSE(world().created().empty());
    // The hook's answer arrives in eax as the host's created item.
    EXPECT_EQ(out.regs.eax, ToWord(world().created().back().unit));
}

// The stack carries the game, the record index, quality 4, drop value 0x99 and flags 0x20. A class
// 7 monster leaves the flags as they are.
TEST_F(ItemDropCallers, TheTreasureSiteTakesTheUnitInEbxAndRemovesFive) {
    const int32_t index = world().AddItemRecord("axe ");
    sim::Regs in = testing::kSentinelRegs;
    in.ebx = ToWord(monster_);
    const sim::CallOutcome out =
        sim::CallWithRegisters(testing::WrapHostCallAt(testing::SiteAt(kD2Game, 0x12A0C),
                                                       {ToWord(game_), static_cast<uint32_t>(index), 4, 0x99, 0x20}),
                               in, {}, 4);
    testing::ExpectCalleeSavedKept(out, in, 0x12A0C);
    ASSERT_EQ(world().itemRequests().size(), 1u);
    // Each stacked value must land in its own field of the creation record.
    const ItemCreateRecord& made = world().itemRequests()[0];
    EXPECT_EQ(made.source, monster_);
    EXPECT_EQ(made.game, game_);
    EXPECT_EQ(made.itemRecordIndex, index);
    EXPECT_EQ(made.quality, 4);
    EXPECT_EQ(made.dropValue, 0x99);
    EXPECT_EQ(made.flags, 0x20u);
    EXPECT_EQ(out.regs.eax, ToWord(world().created().back().unit));
}

}   // namespace
}   // namespace mrvn
