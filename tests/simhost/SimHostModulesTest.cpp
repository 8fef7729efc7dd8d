/*
 * Checks the sim's module registry as plat sees it. Names match regardless of letter case, and
 * images are page aligned and at least the requested size. Absent modules never appear, loadable
 * ones appear on first load, and exports resolve by ordinal and by name. The executable module
 * exists only once set.
 */
#include "platform/Platform.h"
#include "simhost/SimHostTest.h"

using ModulesTest = SimHostTest;

TEST_F(ModulesTest, NamesIgnoreLetterCase) {
    sim::Module& module = sim::AddModule("D2CLIENT.dll", 0x1000);
    EXPECT_EQ(plat::GetModule("D2Client.dll"), module.base);
    EXPECT_EQ(plat::GetModule("d2client.DLL"), module.base);
    EXPECT_EQ(plat::LoadModule("D2client.dll"), module.base);
    // A second name differing only in case counts as a duplicate and throws.
    EXPECT_THROW(sim::AddModule("d2client.dll", 0x1000), std::logic_error);
}

TEST_F(ModulesTest, ImagesArePageAlignedAndLargeEnough) {
    // 0x110001 is one byte past a page multiple, so the image must reach at least that size and
    // the byte at 0x110000 must be usable.
    sim::Module& module = sim::AddModule("D2GAME.dll", 0x110001);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(module.base) % 4096, 0u);
    EXPECT_GE(module.size, 0x110001u);
    module.base[0x110000] = 0x5A;   // the last byte is writable
    EXPECT_EQ(module.base[0x110000], 0x5A);
}

TEST_F(ModulesTest, AbsentModulesAreNeitherFoundNorLoaded) {
    sim::AddModule("BH.dll", 0x1000, sim::ModuleState::Absent);
    EXPECT_EQ(plat::GetModule("BH.dll"), nullptr);
    EXPECT_EQ(plat::LoadModule("BH.dll"), nullptr);
    EXPECT_EQ(plat::LoadModule("never-registered.dll"), nullptr);
    // A load attempt is counted even when the module is absent; the GetModule call is not counted.
    EXPECT_EQ(sim::FindModule("BH.dll")->loadCalls, 1);
}

TEST_F(ModulesTest, LoadableModulesAppearOnFirstLoad) {
    sim::Module& module = sim::AddModule("D2SOUND.dll", 0x1000, sim::ModuleState::Loadable);
    // Not visible to GetModule until LoadModule brings it in.
    EXPECT_EQ(plat::GetModule("D2SOUND.dll"), nullptr);
    EXPECT_EQ(plat::LoadModule("D2SOUND.dll"), module.base);
    EXPECT_EQ(plat::GetModule("D2SOUND.dll"), module.base);
    EXPECT_EQ(module.loadCalls, 1);
}

TEST_F(ModulesTest, ExportsByOrdinalAndByName) {
    sim::Module& module = sim::AddModule("D2COMMON.dll", 0x1000);
    sim::SetExport("D2COMMON.dll", 10973, module.base + 0x40);
    sim::SetNamedExport("D2COMMON.dll", "BHIsReady", module.base + 0x80);
    EXPECT_EQ(plat::GetProcByOrdinal(module.base, 10973), module.base + 0x40);
    // An unset ordinal or name, or a null module, yields null.
    EXPECT_EQ(plat::GetProcByOrdinal(module.base, 10974), nullptr);
    EXPECT_EQ(plat::GetProcByName(module.base, "BHIsReady"), module.base + 0x80);
    EXPECT_EQ(plat::GetProcByName(module.base, "Other"), nullptr);
    EXPECT_EQ(plat::GetProcByOrdinal(nullptr, 10973), nullptr);
}

TEST_F(ModulesTest, ExecutableModule) {
    EXPECT_EQ(plat::GetExecutableModule(), nullptr);
    sim::Module& game = sim::AddModule("Game.exe", 0x1000);
    sim::SetExecutable("Game.exe");
    EXPECT_EQ(plat::GetExecutableModule(), game.base);
}
