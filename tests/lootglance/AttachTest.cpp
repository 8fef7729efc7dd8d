// The attach and detach sequences: privilege, module loading, build
// recognition, patching, keeping the area alive, and the library entry.
#include <gtest/gtest.h>

#include <string>

#include "PluginFixture.h"
#include "lootglance/ClientBuilds.h"

namespace lootglance::testing {
namespace {

// ChangedBytes skips the headers, which are 0xF8 bytes after kNtOffset: the 4-byte signature, the
// 20-byte file header and the 224-byte PE32 optional header. Every byte after that starts as 0xCC
// fill, so the count equals the number of bytes written.
class Attach : public PluginTest {
protected:
    // Bytes of the image after the headers that differ from the 0xCC fill.
    static size_t ChangedBytes(const uint8_t* base) {
        size_t changed = 0;
        for (size_t at = kNtOffset + 0xF8; at < kClientImageSize; ++at) changed += base[at] != 0xCC;
        return changed;
    }
};

TEST_F(Attach, RecognisedBuildIsPatchedAndTheAreaOutlivesDetach) {
    const ClientBuild& build = kClientBuilds[4];   // 0x45FA, family B
    uint8_t* client = AddClient(build.entryPoint);
    LoadLoadTimeLibraries();
    // The baseline is taken after the load-time libraries, so only pins taken by attach are
    // counted.
    const size_t pins = sim::ModulePins().size();

    EXPECT_EQ(AttachPlugin(), 1);
    EXPECT_TRUE(sim::Privileges().enabled);
    EXPECT_EQ(sim::Privileges().privilege, "SeDebugPrivilege");
    EXPECT_TRUE(sim::Privileges().closed);
    ASSERT_NE(gZeroArea, nullptr);
    EXPECT_EQ(client[build.calls[0]], 0xE8);
    EXPECT_EQ(client[build.nopSite + 8], 0x90);
    // 54 = 7 calls × 5 bytes + 5 single nops after calls 1 to 5 + 5 bytes of nops and short jump +
    // a 9-byte nop run.
    EXPECT_EQ(ChangedBytes(client), 54u);
    EXPECT_TRUE(gClientPatched);
    ASSERT_EQ(sim::ModulePins().size(), pins + 1);

    // Patched calls still reach the area after a detach: it is kept.
    void* area = gZeroArea;
    const size_t live = sim::LiveAreaCount();
    DetachPlugin();
    EXPECT_EQ(gZeroArea, area);
    EXPECT_EQ(sim::LiveAreaCount(), live);
    EXPECT_TRUE(plat::IsReadable(area, kZeroAreaSize));
}

TEST_F(Attach, NothingIsPatchedWithoutARecognisedClient) {
    struct Case {
        const char* name;
        bool clientPresent;
        uint32_t entryPoint;
        bool breakHeaders;
    };
    // 0xC234E is one past build 0's entry point, and 0x1000 matches no build. Zeroing byte 0
    // breaks the MZ check.
    const Case cases[] = {
        {"unknown entry point", true, 0xC234E, false},
        {"entry point of no build", true, 0x1000, false},
        {"headers without MZ", true, 0xC234D, true},
        {"no D2Client", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Simulator and plug-in state are reset for each case, so nothing carries over from the
        // case before.
        sim::Reset();
        ClearPluginState();
        uint8_t* client = nullptr;
        if (c.clientPresent) {
            client = AddClient(c.entryPoint);
            if (c.breakHeaders) client[0] = 0;
        }
        LoadLoadTimeLibraries();
        const size_t pins = sim::ModulePins().size();
        EXPECT_EQ(AttachPlugin(), 1);
        EXPECT_FALSE(gClientPatched);
        EXPECT_EQ(sim::ModulePins().size(), pins);
        if (client) {
            EXPECT_EQ(ChangedBytes(client), 0u);
        }

        // With nothing calling into it, detach gives the area back.
        ASSERT_NE(gZeroArea, nullptr);
        const size_t live = sim::LiveAreaCount();
        DetachPlugin();
        // When nothing is patched, detach frees the area, clears the pointer and drops the live
        // count by one.
        EXPECT_EQ(gZeroArea, nullptr);
        EXPECT_EQ(sim::LiveAreaCount(), live - 1);
    }
}

// The client handle is captured when the load-time libraries load. A client added afterwards is
// not patched, even with build 0's entry point.
TEST_F(Attach, ClientLoadedOnlyAfterTheStaticInitialisersIsLeftAlone) {
    LoadLoadTimeLibraries();   // no D2Client yet
    uint8_t* client = AddClient(0xC234D);
    EXPECT_EQ(AttachPlugin(), 1);
    EXPECT_EQ(ChangedBytes(client), 0u);
}

// Patching needs a pin on the client first; if pinning fails, attach still succeeds but writes
// nothing.
TEST_F(Attach, ClientThatCannotBePinnedAgainstIsNotPatched) {
    uint8_t* client = AddClient(0xC1C1D);
    LoadLoadTimeLibraries();
    sim::FailModulePins(true);
    EXPECT_EQ(AttachPlugin(), 1);
    EXPECT_FALSE(gClientPatched);
    EXPECT_EQ(ChangedBytes(client), 0u);
}

// If the area cannot be allocated, both entry calls still return 1 and the image stays untouched.
TEST_F(Attach, NoAreaNoPatch) {
    uint8_t* client = AddClient(0xC234D);
    LoadLoadTimeLibraries();
    sim::FailAreaAllocations(true);
    EXPECT_EQ(PluginEntry(kProcessAttach), 1);
    EXPECT_EQ(gZeroArea, nullptr);
    EXPECT_FALSE(gClientPatched);
    EXPECT_EQ(ChangedBytes(client), 0u);
    EXPECT_EQ(PluginEntry(kProcessDetach), 1);
}

TEST_F(Attach, HostModulesAreFoundElseLoaded) {
    sim::AddModule("D2Client.dll", 0x1000);
    // Loadable means FOG.DLL is not mapped yet, so it is found only through one load call, while
    // D2Client.dll is already present.
    sim::Module& fog = sim::AddModule("FOG.DLL", 0x1000, sim::ModuleState::Loadable);
    EXPECT_EQ(LoadHostModules(), 1);
    EXPECT_EQ(gHostModules[kD2ClientModule].handle, sim::ModuleBase("D2Client.dll"));
    EXPECT_EQ(gHostModules[18].handle, fog.base);   // "Fog.dll", found case-insensitively
    EXPECT_EQ(fog.loadCalls, 1);
    EXPECT_EQ(gHostModules[21].handle, nullptr);   // "Storm.dll" is absent
}

TEST_F(Attach, LoadTimeLibrariesAreLoadedByName) {
    sim::Module& client = sim::AddModule("d2client.dll", 0x1000, sim::ModuleState::Loadable);
    LoadLoadTimeLibraries();
    EXPECT_EQ(client.loadCalls, 1);
    EXPECT_EQ(LoadTimeClientHandle(), client.base);
    // Only one module exists in the simulator, so any row that got a handle must hold it.
    for (const HostModule& row : gLoadTimeLibraries)
        if (row.handle) {
            EXPECT_EQ(row.handle, client.base) << row.fileName;
        }
}

TEST_F(Attach, EntryReturnsTrueForEveryReason) {
    uint8_t* client = AddClient(0x45DE);
    LoadLoadTimeLibraries();
    // Thread reasons and the unknown reason 7 allocate no area. Only the process attach patches
    // build 6 (0x45DE), and the later detach keeps the area because patched calls lead into it.
    for (uint32_t reason : {uint32_t(kThreadAttach), uint32_t(kThreadDetach), 7u}) EXPECT_EQ(PluginEntry(reason), 1);
    EXPECT_EQ(gZeroArea, nullptr);
    EXPECT_EQ(PluginEntry(kProcessAttach), 1);
    EXPECT_EQ(client[kClientBuilds[6].calls[6]], 0xE8);
    EXPECT_EQ(PluginEntry(kProcessDetach), 1);
    EXPECT_NE(gZeroArea, nullptr);
}

using AttachDeathTest = Attach;

TEST_F(AttachDeathTest, EachFailingPrivilegeStepEndsTheProcessWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        sim::PrivilegeScript script;
        const char* message;
    };
    // Each script fails exactly one step. The expected output is a box with style 0x10
    // (MB_ICONERROR) showing that step's message, followed by exit code 255.
    const Case cases[] = {
        {{true, false, false}, "OpenProcessToken Failed"},
        {{false, true, false}, "LookupPrivilegeValue Failed"},
        {{false, false, true}, "AdjustTokenPrivileges Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(
            {
                sim::SetPrivilegeScript(c.script);
                AttachPlugin();
            },
            ::testing::ExitedWithCode(255),
            std::string("caption=\"LootGlance\" style=0x10 text=\"") + c.message + "\"");
    }
}

}   // namespace
}   // namespace lootglance::testing
