/*
 * Checks the game module table in two ways. First, the file names it holds in index order, with a
 * few enum values pinned. Second, how LoadGameModules fills each row's handle from the simulated
 * host. An already loaded module is found without being loaded again, a loadable one is loaded
 * once, and an absent or never-registered module gets a null handle.
 */
#include <gtest/gtest.h>

#include <string>

#include "morvane/binding/GameModules.h"
#include "simhost/SimHostTest.h"

namespace mrvn {
namespace {

using GameModulesTest = SimHostTest;

TEST_F(GameModulesTest, RowsInTableOrder) {
    const char* names[] = {"D2Client.dll",    "D2CMP.dll",
                           "D2Common.dll",    "D2Game.dll",
                           "D2Gfx.dll",       "D2Lang.dll",
                           "D2MCPClient.dll", "D2Net.dll",
                           "D2Sound.dll",     "D2Win.dll",
                           "Fog.dll",         "Ijl11.dll",
                           "Storm.dll",       "D2Gdi.dll",
                           "D2DDraw.dll",     "D2Direct3D.dll",
                           "D2Glide.dll",     "D2Multi.dll",
                           "D2Launch.dll",    "SmackW32.dll",
                           "Binkw32.dll",     "Bnclient.dll",
                           "BH.dll",          "ddraw.dll",
                           "glide3x.dll",     "SGD2FreeDisplayFix.dll",
                           "SGD2FreeRes.dll"};
    // The loop runs to kGameModuleCount, so names must hold at least that many entries.
    for (int i = 0; i < kGameModuleCount; ++i) EXPECT_EQ(std::string(gModuleTable[i].name), names[i]) << i;
    // D2Launch.dll stands at index 18 and Bnclient.dll at 21, and kEndOfPatchTable is 27, one past
    // the last of the 27 names.
    EXPECT_EQ(kD2Launch, 18);
    EXPECT_EQ(kBnclient, 21);
    EXPECT_EQ(kEndOfPatchTable, 27);
}

TEST_F(GameModulesTest, LoadedLoadableAndAbsentModules) {
    // This is registered as D2GAME.dll while the table holds D2Game.dll, so the handle check below
    // shows the lookup ignores case.
    sim::Module& game = sim::AddModule("D2GAME.dll", 0x1000);
    sim::Module& bh = sim::AddModule("BH.dll", 0x1000, sim::ModuleState::Loadable);
    sim::AddModule("glide3x.dll", 0x1000, sim::ModuleState::Absent);
    gModuleTable[kDDraw].handle = reinterpret_cast<void*>(0x1234);   // a stale handle is overwritten

    // LoadGameModules still answers 1 although one module is absent and most are never registered.
    EXPECT_EQ(LoadGameModules(), 1);
    EXPECT_EQ(gModuleTable[kD2Game].handle, game.base);
    EXPECT_EQ(game.loadCalls, 0);   // already loaded: found, not loaded again
    EXPECT_EQ(gModuleTable[kBH].handle, bh.base);
    EXPECT_EQ(bh.loadCalls, 1);
    EXPECT_EQ(gModuleTable[kGlide3x].handle, nullptr);
    EXPECT_EQ(gModuleTable[kDDraw].handle, nullptr);
    // D2Client.dll was never registered, so, like the absent glide3x.dll, its handle is left null
    // without failing the load.
    EXPECT_EQ(gModuleTable[kD2Client].handle, nullptr);
}

}   // namespace
}   // namespace mrvn
