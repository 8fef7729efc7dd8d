// The data-load hook: registers in and out, the result, loading Morvane.dll,
// and the two failure message boxes.
#include <gtest/gtest.h>

#include "loader/Bootstrap.h"
#include "tests/loader/LoaderFixture.h"

using namespace loader_test;
using loader::kDataLoadCallSite;
using loader::kStartupCallSite;

// A previous data-load target of no fixed convention: it notes the registers
// it was given and returns its own values in ecx, edx, esi and edi besides eax.
extern "C" {
// Set before each load; the fake returns it in eax, and 0 plays the part of a failed data load.
uint32_t gLoadFakeResult;
// One 4-byte slot per register, in the order listed, written by the mov instructions of the fake.
uint32_t gLoadFakeSeen[7];   // eax ecx edx ebx esi edi ebp
uint32_t gLoadFakeCalls;
void LoadFakeTarget();
}
// Written in assembly so the registers are stored before any compiler code can change them. It
// then loads marker values into ecx, edx, esi and edi, so the tests can tell whether the hook
// passes back what the previous target returned. ebx and ebp are left untouched.
__asm__(
    ".text\n"
    ".globl LoadFakeTarget\n"
    "LoadFakeTarget:\n"
    "    movl %eax, gLoadFakeSeen\n"
    "    movl %ecx, gLoadFakeSeen+4\n"
    "    movl %edx, gLoadFakeSeen+8\n"
    "    movl %ebx, gLoadFakeSeen+12\n"
    "    movl %esi, gLoadFakeSeen+16\n"
    "    movl %edi, gLoadFakeSeen+20\n"
    "    movl %ebp, gLoadFakeSeen+24\n"
    "    incl gLoadFakeCalls\n"
    "    movl $0xC1C1C1C1, %ecx\n"
    "    movl $0xD2D2D2D2, %edx\n"
    "    movl $0x5E5E5E5E, %esi\n"
    "    movl $0xD1D1D1D1, %edi\n"
    "    movl gLoadFakeResult, %eax\n"
    "    ret\n");

namespace {

// Each register holds a different value, so a swapped or dropped register fails its own
// comparison.
const sim::Regs kIn{.eax = 0xA0, .ecx = 0xC0, .edx = 0xD0, .ebx = 0xB0, .esi = 0x50, .edi = 0xD7, .ebp = 0xBE};

class DataLoadHookTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // The fake replaces the fixture's recorder before Start, so the start-up hook reads the
        // fake as the previous data-load target.
        PlaceSite(kDataLoadCallSite.offset, reinterpret_cast<const void*>(&LoadFakeTarget));
        gLoadFakeCalls = 0;
        gLoadFakeResult = kDataLoadResult;
    }

    void Start() {
        // Sealing first means the hooks must open the pages themselves. Attaching patches the
        // start-up call, and running that call is what patches the data-load site.
        SealGame();
        loader::OnLibraryEntry(loader::kProcessAttach);
        sim::CallWithRegisters(Site(kStartupCallSite), {}, {});
        ASSERT_EQ(CallTargetAt(Site(kDataLoadCallSite)), Address(reinterpret_cast<void*>(&GameDataLoadHook)));
    }

    // The host's data-load call, entered with the host's 4-byte stack alignment.
    sim::CallOutcome Load() { return sim::CallWithRegisters(Site(kDataLoadCallSite), kIn, {0x77}, 4); }
};

TEST_F(DataLoadHookTest, RegistersPassThroughBothWays) {
    sim::AddModule("Morvane.dll", 0x1000, sim::ModuleState::Loadable);
    Start();
    // A bytesRemoved of 0 below means the hook leaves the one stack word for its caller.
    sim::CallOutcome out = Load();

    ASSERT_EQ(gLoadFakeCalls, 1u);
    const uint32_t given[7] = {kIn.eax, kIn.ecx, kIn.edx, kIn.ebx, kIn.esi, kIn.edi, kIn.ebp};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(gLoadFakeSeen[i], given[i]) << "register " << i;

    EXPECT_EQ(out.regs.eax, kDataLoadResult);
    EXPECT_EQ(out.regs.ecx, 0xC1C1C1C1u);
    EXPECT_EQ(out.regs.edx, 0xD2D2D2D2u);
    EXPECT_EQ(out.regs.esi, 0x5E5E5E5Eu);
    EXPECT_EQ(out.regs.edi, 0xD1D1D1D1u);
    EXPECT_EQ(out.regs.ebx, kIn.ebx);
    EXPECT_EQ(out.regs.ebp, kIn.ebp);
    EXPECT_EQ(out.bytesRemoved, 0);
}

TEST_F(DataLoadHookTest, OutcomesOfTheLoadAndOfMorvane) {
    // Unknown registers no module at all, while Absent registers one that cannot be loaded.
    enum class Mod { Loadable, Absent, Unknown };
    struct Case {
        const char* name;
        uint32_t loadResult;
        Mod morvane;
        uint32_t eax;
        const char* caption;   // null: no message box
        const char* text;
    };
    const Case cases[] = {
        {"data loaded, Morvane loads", kDataLoadResult, Mod::Loadable, kDataLoadResult, nullptr, nullptr},
        {"data load failed", 0, Mod::Loadable, 0, "Error: Failed to load game data files",
         "Failed to load game data files.\nPlease reinstall Morvane into a valid Diablo 2 LoD directory."},
        {"Morvane.dll cannot load", kDataLoadResult, Mod::Absent, 0, "Error: Failed to load Morvane.dll",
         "Failed to load Morvane.dll. Please check your Anti-Virus logs and restore the file."},
        {"Morvane.dll not there at all", 1, Mod::Unknown, 0, "Error: Failed to load Morvane.dll",
         "Failed to load Morvane.dll. Please check your Anti-Virus logs and restore the file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run inside one test, so each case resets the host and reruns SetUp by hand.
        sim::Reset();
        SetUp();
        if (c.morvane != Mod::Unknown)
            sim::AddModule("Morvane.dll", 0x1000,
                           c.morvane == Mod::Loadable ? sim::ModuleState::Loadable : sim::ModuleState::Absent);
        gLoadFakeResult = c.loadResult;
        Start();
        sim::CallOutcome out = Load();

        EXPECT_EQ(out.regs.eax, c.eax);
        EXPECT_EQ(out.regs.ecx, 0xC1C1C1C1u) << "the previous target's registers come back on failure too";
        sim::Module* morvane = sim::FindModule("Morvane.dll");
        if (c.caption) {
            ASSERT_EQ(sim::MessageBoxes().size(), 1u);
            EXPECT_EQ(sim::MessageBoxes()[0].caption, c.caption);
            EXPECT_EQ(sim::MessageBoxes()[0].text, c.text);
            EXPECT_EQ(sim::MessageBoxes()[0].style, 0u) << "OK button only";
        } else {
            EXPECT_TRUE(sim::MessageBoxes().empty());
        }
        // After a failed data load, the module registered as Loadable must show no load attempt at
        // all.
        if (c.loadResult == 0) {
            ASSERT_NE(morvane, nullptr);
            EXPECT_EQ(morvane->loadCalls, 0) << "no library load after a failed data load";
        } else if (morvane) {
            EXPECT_EQ(morvane->loadCalls, 1);
        }
        // A successful library load shows as the state moving from Loadable to Present.
        if (c.morvane == Mod::Loadable && c.loadResult != 0) {
            EXPECT_EQ(morvane->state, sim::ModuleState::Present);
        }
    }
}

// Two data loads must give two load attempts, so the hook may not skip the load once the library
// is present.
TEST_F(DataLoadHookTest, EverySuccessfulLoadAsksForMorvaneAgain) {
    sim::AddModule("Morvane.dll", 0x1000, sim::ModuleState::Loadable);
    Start();
    EXPECT_EQ(Load().regs.eax, kDataLoadResult);
    EXPECT_EQ(Load().regs.eax, kDataLoadResult);
    EXPECT_EQ(gLoadFakeCalls, 2u);
    EXPECT_EQ(sim::FindModule("Morvane.dll")->loadCalls, 2);
}

// A Fog without the signature only costs the Fog redirect: the mod still loads.
TEST_F(DataLoadHookTest, FogWithoutSignatureStillLoadsMorvane) {
    sim::AddModule("Morvane.dll", 0x1000, sim::ModuleState::Loadable);
    // Without the signature runs, the start-up hook is expected to leave Fog's path call alone.
    uint8_t* fog = AddFog(false);
    const uint8_t before = fog[loader::kFogPathCallSite.offset];
    Start();
    EXPECT_EQ(Load().regs.eax, kDataLoadResult);
    EXPECT_EQ(sim::FindModule("Morvane.dll")->state, sim::ModuleState::Present);
    EXPECT_EQ(fog[loader::kFogPathCallSite.offset], before);
    // The call still reaches fog + 0x100, the target AddFog wrote there.
    EXPECT_EQ(CallTargetAt(fog + loader::kFogPathCallSite.offset), Address(fog + 0x100));
}

}   // namespace
