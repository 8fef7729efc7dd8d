// The library entry and the start-up hook: what gets patched, where, with
// which displacement, and what is left alone when the executable or a
// protection change is not as expected.
#include <gtest/gtest.h>

#include <vector>

#include "loader/Bootstrap.h"
#include "loader/SeparatorSearch.h"
#include "tests/loader/LoaderFixture.h"

using namespace loader_test;
using loader::kDataLoadCallSite;
using loader::kFogPathCallSite;
using loader::kStartupCallSite;
using loader::kStartupFill;

namespace {

// Copies a byte range so its later state can be compared with the state before the call.
std::vector<uint8_t> Bytes(const uint8_t* start, size_t size) { return {start, start + size}; }

// 0x90 is the one-byte x86 no-op; every byte of the run must hold it.
bool FillIsNops(const uint8_t* game) {
    for (uint32_t i = 0; i < kStartupFill.size; ++i)
        if (game[kStartupFill.offset + i] != 0x90) return false;
    return true;
}

// Protection changes that touched [start, start+size).
std::vector<sim::ProtectionChange> ChangesAt(const uint8_t* start, size_t size) {
    std::vector<sim::ProtectionChange> out;
    for (const auto& change : sim::ProtectionLog())
        if (change.address < Address(start) + size && Address(start) < change.address + change.size)
            out.push_back(change);
    return out;
}

// The patch opened exactly the range for writing and then put the old protection back.
void ExpectOpenedAndRestored(const uint8_t* start, size_t size) {
    auto changes = ChangesAt(start, size);
    // Exactly two changes are expected. The first opens precisely this range to execute-read-write
    // and must succeed; the second puts execute-read back, which the page then reports.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].address, Address(start));
    EXPECT_EQ(changes[0].size, size);
    EXPECT_EQ(changes[0].newProtection, plat::kPageExecuteReadWrite);
    EXPECT_TRUE(changes[0].succeeded);
    EXPECT_EQ(changes[1].newProtection, plat::kPageExecuteRead);
    EXPECT_EQ(sim::PageProtection(start), plat::kPageExecuteRead);
}

}   // namespace

using LibraryEntryTest = LoaderTest;

TEST_F(LibraryEntryTest, ProcessAttachHooksOnlyTheStartupCall) {
    SealGame();
    // Six bytes cover the call and the ret after it; the fill snapshot adds the 0xCC guard byte on
    // each side.
    const auto dataLoadBefore = Bytes(Site(kDataLoadCallSite), 6);
    const auto fillBefore = Bytes(Site(kStartupFill) - 1, kStartupFill.size + 2);

    // The entry returns 1 in every case these tests try, including failed checks, so a failed
    // patch never shows in its result.
    EXPECT_EQ(loader::OnLibraryEntry(loader::kProcessAttach), 1);

    const uint8_t* site = Site(kStartupCallSite);
    EXPECT_EQ(site[0], 0xE8);
    EXPECT_EQ(CallTargetAt(site), Address(reinterpret_cast<void*>(&StartupCallHook)));
    EXPECT_EQ(site[5], 0xC3) << "the byte after the call is not part of the patch";
    // The old target comes from the displacement the site held before the patch.
    EXPECT_EQ(gPreviousStartupTarget, Address(startupTarget.entry()));
    ExpectOpenedAndRestored(site, 5);

    EXPECT_EQ(Bytes(Site(kDataLoadCallSite), 6), dataLoadBefore);
    EXPECT_EQ(Bytes(Site(kStartupFill) - 1, kStartupFill.size + 2), fillBefore);
}

TEST_F(LibraryEntryTest, OtherReasonsChangeNothing) {
    SealGame();
    const auto before = Bytes(game, kGameImageSize);
    // Any reason other than kProcessAttach that is tried here must leave the log empty and the
    // image unchanged.
    for (uint32_t reason : {0u, 2u, 3u}) {
        EXPECT_EQ(loader::OnLibraryEntry(reason), 1) << reason;
    }
    EXPECT_TRUE(sim::ProtectionLog().empty());
    EXPECT_EQ(Bytes(game, kGameImageSize), before);
}

// The executable is not the build the offsets belong to: nothing may be written.
TEST_F(LibraryEntryTest, UnexpectedExecutableIsLeftUntouched) {
    struct Case {
        const char* name;
        void (*spoil)(uint8_t* game);
    };
    // Each case spoils one thing the loader checks before it writes, from the opcode at either
    // site to whether the image size reaches the sites.
    const Case cases[] = {
        {"start-up site holds no call", [](uint8_t* g) { g[kStartupCallSite.offset] = 0xE9; }},
        {"data-load site holds no call", [](uint8_t* g) { g[kDataLoadCallSite.offset] = 0x90; }},
        {"no PE headers", [](uint8_t* g) { g[0] = 0; }},
        {"wrong PE signature", [](uint8_t* g) { g[0x80] = 'X'; }},
        {"image ends before the start-up site", [](uint8_t* g) { WriteImageHeaders(g, kStartupCallSite.offset + 4); }},
        {"image ends inside the filled run", [](uint8_t* g) { WriteImageHeaders(g, kStartupFill.offset + 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an intact image: the host is reset and SetUp is rerun by hand.
        sim::Reset();
        SetUp();
        c.spoil(game);
        // The image is spoiled before sealing, since sealed pages are execute-read.
        SealGame();
        const auto before = Bytes(game, kGameImageSize);
        // Cleared so that a value left over from a previous case cannot pass the last check.
        gPreviousStartupTarget = 0;

        EXPECT_EQ(loader::OnLibraryEntry(loader::kProcessAttach), 1);
        // HookStartup called directly must also report failure, not just leave the bytes alone.
        EXPECT_FALSE(loader::HookStartup());

        EXPECT_TRUE(sim::ProtectionLog().empty());
        EXPECT_EQ(Bytes(game, kGameImageSize), before);
        EXPECT_EQ(gPreviousStartupTarget, 0u);
    }
}

TEST_F(LibraryEntryTest, NoExecutableModuleIsNoFault) {
    sim::SetExecutable("Missing.exe");
    // A missing executable module is not an error for attach.
    EXPECT_EQ(loader::OnLibraryEntry(loader::kProcessAttach), 1);
    EXPECT_TRUE(sim::ProtectionLog().empty());
}

TEST_F(LibraryEntryTest, FailedProtectionChangeLeavesTheStartupSiteUnwritten) {
    SealGame();
    const auto before = Bytes(Site(kStartupCallSite), 5);
    // The simulated host refuses only the opening of these five bytes. The call must stay as it
    // was, and the page must stay execute-read.
    sim::FailProtectionChange(Site(kStartupCallSite), 5);

    EXPECT_EQ(loader::OnLibraryEntry(loader::kProcessAttach), 1);
    EXPECT_EQ(Bytes(Site(kStartupCallSite), 5), before);
    EXPECT_EQ(sim::PageProtection(Site(kStartupCallSite)), plat::kPageExecuteRead);
}

class StartupHookTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // Registered as Loadable for every test of this fixture.
        sim::AddModule("Morvane.dll", 0x1000, sim::ModuleState::Loadable);
    }

    // Attach, then run Game.exe's start-up call the way the host does.
    sim::CallOutcome AttachAndStart(const sim::Regs& regs = {}, std::vector<uint32_t> stack = {}) {
        SealGame();
        EXPECT_EQ(loader::OnLibraryEntry(loader::kProcessAttach), 1);
        // 4 is the host's stack alignment. The last value sets the flags the call starts with, and
        // the eflags check below expects some of them to reach the previous target.
        return sim::CallWithRegisters(Site(kStartupCallSite), regs, stack, 4, 0x2C3);
    }
};

TEST_F(StartupHookTest, HandsTheHostsCallToThePreviousTargetUnchanged) {
    const sim::Regs in{.eax = 0xA1, .ecx = 0xC1, .edx = 0xD1, .ebx = 0xB1, .esi = 0x51, .edi = 0xD7, .ebp = 0xBB};
    // The two pushed words show up one slot higher in the recorded stack, at 1 and 2.
    sim::CallOutcome out = AttachAndStart(in, {0x11, 0x22});

    ASSERT_EQ(startupTarget.calls().size(), 1u);
    const sim::RecordedCall& call = startupTarget.last();
    EXPECT_EQ(call.regs.eax, in.eax);
    EXPECT_EQ(call.regs.ecx, in.ecx);
    EXPECT_EQ(call.regs.edx, in.edx);
    EXPECT_EQ(call.regs.ebx, in.ebx);
    EXPECT_EQ(call.regs.esi, in.esi);
    EXPECT_EQ(call.regs.edi, in.edi);
    EXPECT_EQ(call.regs.ebp, in.ebp);
    EXPECT_EQ(call.eflags & 0xC1u, 0xC1u) << "carry, zero and sign reach the previous target";
    // It returns straight into the host, behind the patched call.
    EXPECT_EQ(call.returnAddress, Address(Site(kStartupCallSite) + 5));
    ASSERT_GE(call.stack.size(), 3u);
    EXPECT_EQ(call.stack[1], 0x11u);
    EXPECT_EQ(call.stack[2], 0x22u);

    EXPECT_EQ(out.regs.eax, kStartupResult);
    // The hook pops nothing from the host's stack.
    EXPECT_EQ(out.bytesRemoved, 0);
}

TEST_F(StartupHookTest, HooksTheDataLoadAndFillsTheStartupRun) {
    AttachAndStart();

    const uint8_t* site = Site(kDataLoadCallSite);
    EXPECT_EQ(site[0], 0xE8);
    EXPECT_EQ(CallTargetAt(site), Address(reinterpret_cast<void*>(&GameDataLoadHook)));
    EXPECT_EQ(gPreviousDataLoadTarget, Address(dataLoadTarget.entry()));
    ExpectOpenedAndRestored(site, 5);

    // The run is all no-ops while the guard bytes just outside keep 0xCC, so exactly the run's
    // size is written.
    EXPECT_TRUE(FillIsNops(game));
    EXPECT_EQ(game[kStartupFill.offset - 1], 0xCC);
    EXPECT_EQ(game[kStartupFill.offset + kStartupFill.size], 0xCC);
    ExpectOpenedAndRestored(Site(kStartupFill), kStartupFill.size);
    EXPECT_TRUE(dataLoadTarget.calls().empty()) << "start-up only patches the data load";
}

// The previous targets come from the displacement the site held, whichever
// side of the site the target lies on.
TEST_F(StartupHookTest, PreviousTargetsComeFromTheOldDisplacements) {
    // There are two stub positions, each a jmp to the recorder; the sites call the stub rather
    // than the recorder.
    for (uint32_t offset : {0x0200u, 0x8F00u}) {
        SCOPED_TRACE(offset);
        sim::Reset();
        // The base SetUp is rerun, which, unlike this fixture's own, registers no mod library.
        LoaderTest::SetUp();
        sim::Recorder before(kStartupResult);
        game[offset] = 0xE9;   // jmp rel32 to the recorder, placed inside the image
        const uint32_t jump = static_cast<uint32_t>(Address(before.entry()) - (Address(game + offset) + 5));
        std::memcpy(game + offset + 1, &jump, 4);
        PlaceSite(kStartupCallSite.offset, game + offset);
        // The data-load site points 16 bytes past the stub. The start-up run never calls it; only
        // its target is read back.
        PlaceSite(kDataLoadCallSite.offset, game + offset + 0x10);
        SealGame();

        loader::OnLibraryEntry(loader::kProcessAttach);
        // The previous target is the stub the site calls, not the recorder the stub jumps to.
        EXPECT_EQ(gPreviousStartupTarget, Address(game + offset));
        sim::CallWithRegisters(Site(kStartupCallSite), {}, {});
        EXPECT_EQ(gPreviousDataLoadTarget, Address(game + offset + 0x10));
        // One recorded call shows that the hook's call to the previous target went through the
        // stub's jump.
        EXPECT_EQ(before.calls().size(), 1u);
    }
}

TEST_F(StartupHookTest, FailedProtectionChangeLeavesOnlyThatSiteUnwritten) {
    {
        SCOPED_TRACE("data-load site");
        // Only the data-load site's opening fails here; the run is still filled and start-up still
        // returns the previous target's result.
        sim::FailProtectionChange(Site(kDataLoadCallSite), 5);
        const auto before = Bytes(Site(kDataLoadCallSite), 5);
        sim::CallOutcome out = AttachAndStart();
        EXPECT_EQ(Bytes(Site(kDataLoadCallSite), 5), before);
        EXPECT_TRUE(FillIsNops(game));
        EXPECT_EQ(out.regs.eax, kStartupResult);
    }
    {
        SCOPED_TRACE("filled run");
        sim::Reset();
        SetUp();
        // Now only the run's opening fails: its bytes keep 0xCC while the data-load hook is still
        // placed.
        sim::FailProtectionChange(Site(kStartupFill), kStartupFill.size);
        sim::CallOutcome out = AttachAndStart();
        for (uint32_t i = 0; i < kStartupFill.size; ++i) ASSERT_EQ(game[kStartupFill.offset + i], 0xCC) << i;
        EXPECT_EQ(CallTargetAt(Site(kDataLoadCallSite)), Address(reinterpret_cast<void*>(&GameDataLoadHook)));
        EXPECT_EQ(out.regs.eax, kStartupResult);
    }
}

// Fog is redirected only when it is there and carries both signature runs.
TEST_F(StartupHookTest, FogIsPatchedOnlyWithItsSignature) {
    struct Case {
        const char* name;
        bool present;
        bool signature;
        // Each spoil offset flips one byte inside one of the two signature runs, as named by its
        // case.
        int spoilOffset;   // a signature byte to change, or -1
        uint32_t sizeOfImage;
        bool patched;
    };
    const Case cases[] = {
        {"signature matches", true, true, -1, kFogImageSize, true},
        {"first run differs", true, true, 0xFF5F + 3, kFogImageSize, false},
        {"second run differs", true, true, 0xFF63, kFogImageSize, false},
        {"no signature at all", true, false, -1, kFogImageSize, false},
        {"image too small for the call site", true, true, -1, kFogPathCallSite.offset + 4, false},
        {"Fog not loaded", false, false, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        SetUp();
        uint8_t* fog = nullptr;
        std::vector<uint8_t> before;
        if (c.present) {
            fog = AddFog(c.signature, c.sizeOfImage);
            if (c.spoilOffset >= 0) {
                // AddFog sealed Fog's pages, so the byte is opened, flipped with XOR 0xFF and
                // sealed again.
                sim::SetPageProtection(fog + c.spoilOffset, 1, plat::kPageExecuteReadWrite);
                fog[c.spoilOffset] ^= 0xFF;
                sim::SetPageProtection(fog + c.spoilOffset, 1, plat::kPageExecuteRead);
            }
            // Taken after any spoiling, so only the loader's own writes can differ.
            before = Bytes(fog + kFogPathCallSite.offset, 5);
        }

        sim::CallOutcome out = AttachAndStart();
        EXPECT_EQ(out.regs.eax, kStartupResult);
        EXPECT_TRUE(FillIsNops(game));
        // Without Fog, only the start-up result and the fill are checked.
        if (!fog) continue;
        const uint8_t* site = fog + kFogPathCallSite.offset;
        if (c.patched) {
            EXPECT_EQ(site[0], 0xE8);
            EXPECT_EQ(CallTargetAt(site), Address(reinterpret_cast<void*>(&loader::FindSeparatorBeforeLast)));
            ExpectOpenedAndRestored(site, 5);
        } else {
            EXPECT_EQ(Bytes(site, 5), before);
            // An unpatched site must not even have its protection changed.
            EXPECT_TRUE(ChangesAt(site, 5).empty());
        }
    }
}
