// The host's unit creation calls reach the mod's creation hook: both records
// at their sites, and host caller code run through one of them and back.
#include <gtest/gtest.h>

#include <set>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/functions/UnitSpawns.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Site = std::pair<int, uint32_t>;

// Every patch row targeting the hook must be a bridge retarget. The (module, offset) pairs must
// equal exactly the two D2Game sites, so an extra row, a missing one or another kind fails.
TEST(SpawnSites, BothCreationCallsAreRetargetedToTheHook) {
    std::set<Site> sites;
    for (const PatchRow& row : PatchRows())
        if (row.target == Code(&MrvnIn_SpawnUnitHook)) {
            EXPECT_EQ(row.kind, PatchKind::RetargetToBridge) << std::hex << row.offset;
            sites.insert({row.module, row.offset});
        }
    EXPECT_EQ(sites, (std::set<Site>{{kD2Game, 0xE13DB}, {kD2Game, 0x201D3}}));
}

class SpawnSiteCalls : public testing::WorldTest {
protected:
    // Loads the game modules and applies the patch table before each test. The two call sites in
    // the loaded D2Game image are therefore already redirected when a test runs.
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameModules();
        ASSERT_EQ(ApplyPatchTable(), 1);
    }
};

TEST_F(SpawnSiteCalls, HostCallReachesTheHookAndGetsTheUnitWithEcxEdxKept) {
    world().MakeLevelRecords(200);
    Room* room = world().AddRoom(20, 5000, 5000, 100, 100);
    // For each site, a host caller wraps the rel32 call at that offset and pushes game, room, x
    // and y. Eax carries class 575 and edx the object type. The other registers get marked values
    // so any change shows.
    for (uint32_t site : {0xE13DBu, 0x201D3u}) {
        auto* rel32 = static_cast<uint8_t*>(gModuleTable[kD2Game].handle) + site;
        uint8_t* caller = testing::WrapHostCallAt(rel32, {ToWord(world().game()), ToWord(room), 5010, 5020});
        sim::Regs in{
            .eax = 575, .ecx = 1, .edx = kUnitObject, .ebx = 0xB0B0, .esi = 0x5151, .edi = 0xD1D1, .ebp = 0xE0E0};
        // The call runs with four stack words. The checks want eax to hold the new unit and every
        // other register to come back unchanged.
        const sim::CallOutcome out = sim::CallWithRegisters(caller, in, {}, 4);
        ASSERT_FALSE(world().created().empty()) << std::hex << site;
        Unit* made = world().created().back().unit;
        EXPECT_EQ(world().created().back().routine, "CreateSpecialObject");
        EXPECT_EQ(out.regs.eax, ToWord(made)) << std::hex << site;
        EXPECT_EQ(made->classId, 575);
        EXPECT_EQ(made->path->room, room);
        EXPECT_EQ(made->flags & 0x3000000u, 0x3000000u);
        EXPECT_EQ(out.bytesRemoved, 0) << "the four stack values are removed";
        EXPECT_EQ(out.regs.ecx, in.ecx);
        EXPECT_EQ(out.regs.edx, in.edx);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
    }
    // Both sites pass the same arguments, so the last Off2E830 call shows the order: class, game,
    // room, point and 1.
    EXPECT_EQ(world().Calls(acc::D2GAME_Off2E830).last(),
              (std::vector<uint32_t>{575, ToWord(world().game()), ToWord(room), 5010, 5020, 1}));
}

}   // namespace
}   // namespace mrvn
