/*
 * Tests the startup steps against the simulated host: enabling the debug privilege, spotting the
 * compile switch, forcing the stored render setting to zero, waiting for the game window and
 * subclassing it, the client tick loop, starting the hook thread, the random sequence and mounting
 * the mod archives. The fixture sets game version 0 and clears every binding before each test.
 * Afterwards it restores the real client tick, clears bindings again and sets the version back to
 * -1, so a test that swaps the tick or binds exports leaves nothing behind. Checks read the sim
 * journal, the calls recorded by routines placed at exports or module offsets, and the recorded
 * sleeps. Fatal paths are checked as process exits with code 255 whose output carries the message
 * box's caption and text.
 */
#include "morvane/top/Startup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "morvane/binding/Accessor.h"
#include "morvane/client/ClientTick.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/GameVersion.h"
#include "morvane/core/Random.h"
#include "morvane/top/InstallerSchedule.h"
#include "platform/Platform.h"
#include "simhost/SimHostTest.h"

namespace {

class StartupTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        SetGameVersionForTests(0);
        mrvn::UnbindAllForTests();
    }
    void TearDown() override {
        mrvn::gClientTick = &mrvn::ClientTick;   // the tests below replace the tick
        mrvn::UnbindAllForTests();
        SetGameVersionForTests(-1);
        SimHostTest::TearDown();
    }
};

// Keeps, in journal order, each line that begins with one of the prefixes; rfind(prefix, 0) == 0
// is a starts-with test. A line matching two prefixes is pushed twice.
std::vector<std::string> JournalLinesStartingWith(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : sim::Journal())
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

}   // namespace

TEST_F(StartupTest, DebugPrivilegeIsEnabledInThreeStepsAndTheTokenClosed) {
    // Success returns 1, and the journal must hold exactly these four steps in this order, ending
    // with the token closed.
    EXPECT_EQ(mrvn::EnableDebugPrivilege(), 1);
    EXPECT_EQ(sim::Journal(), (std::vector<std::string>{"OpenProcessToken", "LookupPrivilege SeDebugPrivilege",
                                                        "EnablePrivilege", "CloseToken"}));
}

TEST_F(StartupTest, EachFailingPrivilegeStepIsFatal) {
    struct Case {
        sim::PrivilegeScript script;
        const char* message;
    };
    // Each script makes exactly one step fail: open, lookup or adjust, in that order of the three
    // flags.
    const Case cases[] = {
        {{true, false, false}, "OpenProcessToken Failed"},
        {{false, true, false}, "LookupPrivilegeValue Failed"},
        {{false, false, true}, "AdjustTokenPrivileges Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sim::SetPrivilegeScript(c.script);
        // The death test runs in a child process, so the expected message is matched against the
        // child's output, not checked in this process.
        EXPECT_EXIT(mrvn::EnableDebugPrivilege(), ::testing::ExitedWithCode(255),
                    std::string("caption=\"Riftframe\" style=0x10 text=\"") + c.message + "\"");
    }
}

TEST_F(StartupTest, CompileSwitchMustBeAnExactArgumentAfterTheProgramName) {
    using Args = std::optional<std::vector<std::string>>;
    // A match needs an argument after the program name that equals "-compile" exactly. Case, a
    // suffix or a leading space all fail, and an empty result from the split (nullopt) never
    // matches.
    const std::pair<Args, bool> cases[] = {
        {Args{{"Game.exe", "-compile"}}, true},
        {Args{{"Game.exe", "-w", "-ns", "-compile"}}, true},
        {Args{{"-compile"}}, false},   // the program name itself
        {Args{{"Game.exe", "-Compile"}}, false},
        {Args{{"Game.exe", "-compile2"}}, false},
        {Args{{"Game.exe", " -compile"}}, false},
        {Args{{"Game.exe"}}, false},
        {std::nullopt, false},   // the split failed
    };
    for (const auto& [arguments, expected] : cases) {
        SCOPED_TRACE(arguments ? std::to_string(arguments->size()) + " arguments" : "no split");
        EXPECT_EQ(mrvn::HasCompileSwitch(arguments), expected);
    }
}

TEST_F(StartupTest, CompileSwitchCompilesTheGameDataThenExits) {
    sim::Module& lang = sim::AddModule("D2LANG.dll", 0x1000);
    sim::Module& common = sim::AddModule("D2COMMON.dll", 0x1000);
    sim::Recorder loadStrings(1, 4), compileA(1, 4), compileB(1, 12);
    sim::SetExport("D2LANG.dll", 10008, loadStrings.entry());
    sim::SetExport("D2COMMON.dll", 10563, compileA.entry());
    sim::SetExport("D2COMMON.dll", 10943, compileB.entry());
    // The handlers print to stderr because the calls happen inside the EXPECT_EXIT child. Its
    // output must show the strings loaded with edx "ENG" before the two compile ordinals, each
    // given zeros.
    loadStrings.setHandler([](const sim::RecordedCall& call) {
        std::fprintf(stderr, "LoadStrings ecx=%u edx=%s stack=%u;", call.regs.ecx,
                     reinterpret_cast<const char*>(call.regs.edx), call.stack[0]);
        return 1u;
    });
    compileA.setHandler([](const sim::RecordedCall& call) {
        std::fprintf(stderr, "10563(%u);", call.stack[0]);
        return 1u;
    });
    compileB.setHandler([](const sim::RecordedCall& call) {
        std::fprintf(stderr, "10943(%u,%u,%u);", call.stack[0], call.stack[1], call.stack[2]);
        return 1u;
    });
    (void)lang;
    (void)common;

    sim::SetCommandLine(std::vector<std::string>{"Game.exe", "-compile"});
    EXPECT_EXIT(mrvn::HandleCompileSwitch(), ::testing::ExitedWithCode(0),
                "LoadStrings ecx=0 edx=ENG stack=1;10563\\(0\\);10943\\(0,0,0\\);");

    sim::SetCommandLine(std::vector<std::string>{"Game.exe", "-COMPILE"});
    // The match is case-sensitive, so "-COMPILE" returns normally and no export is reached; the
    // recorders stay empty.
    mrvn::HandleCompileSwitch();   // returns: nothing called
    EXPECT_TRUE(loadStrings.calls().empty());
    EXPECT_TRUE(compileA.calls().empty());
}

TEST_F(StartupTest, RenderSettingIsForcedToZero) {
    struct Case {
        const char* name;
        uint32_t loadResult;
        int32_t stored;
        bool expectSave;
    };
    // Only a successful load that read 0 skips the save. Any other stored value, or a load
    // returning 0, leads to one save writing 0.
    const Case cases[] = {
        {"stored 0", 1, 0, false},
        {"stored 1", 1, 1, true},
        {"stored -3", 1, -3, true},
        {"missing", 0, 0, true},
    };
    sim::AddModule("STORM.dll", 0x40000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh recorders are placed at the same offsets on each pass, so each case counts only
        // its own calls.
        sim::Recorder load(c.loadResult, 16), save(1, 16);
        load.setHandler([&](const sim::RecordedCall& call) {
            // The fourth stack word is the out pointer; on a failed load it is left untouched, as
            // a missing value would be.
            if (c.loadResult) *reinterpret_cast<int32_t*>(call.stack[3]) = c.stored;
            return c.loadResult;
        });
        sim::PlaceRoutine("STORM.dll", 0x3C1D0, load.entry());
        sim::PlaceRoutine("STORM.dll", 0x3C080, save.entry());

        mrvn::ResetRenderSetting();
        ASSERT_EQ(load.calls().size(), 1u);
        EXPECT_STREQ(reinterpret_cast<const char*>(load.last().stack[0]), "Diablo II\\VideoConfig");
        EXPECT_STREQ(reinterpret_cast<const char*>(load.last().stack[1]), "Render");
        EXPECT_EQ(load.last().stack[2], 0u);
        ASSERT_EQ(save.calls().size(), c.expectSave ? 1u : 0u);
        if (c.expectSave) {
            EXPECT_STREQ(reinterpret_cast<const char*>(save.last().stack[0]), "Diablo II\\VideoConfig");
            EXPECT_STREQ(reinterpret_cast<const char*>(save.last().stack[1]), "Render");
            EXPECT_EQ(save.last().stack[2], 0u);
            EXPECT_EQ(save.last().stack[3], 0u);
        }
    }
}

TEST_F(StartupTest, WindowHookWaitsForALateWindowThenSubclassesIt) {
    sim::AddModule("D2GFX.dll", 0x1000);
    void* window = sim::CreateFakeWindow(0xABCD);
    int asks = 0;
    sim::Recorder getWindow;
    // The first three asks return no window, so the poll sleeps 50 ms after each miss before the
    // fourth ask finds it.
    getWindow.setHandler([&](const sim::RecordedCall&) {
        return ++asks <= 3 ? 0u : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    });
    sim::SetExport("D2GFX.dll", 10048, getWindow.entry());
    mrvn::gOriginalWndProc = 0;

    mrvn::InstallWindowProcWhenReady(nullptr);

    EXPECT_EQ(sim::Sleeps(), (std::vector<uint32_t>{50, 50, 50}));
    // The saved original procedure is the one the fake window was created with, read before the
    // new procedure is set.
    EXPECT_EQ(mrvn::gOriginalWndProc, 0xABCDu);
    EXPECT_EQ(plat::GetWindowProcedure(window), reinterpret_cast<uintptr_t>(&MrvnEdge_ModWindowProc));
    EXPECT_EQ(getWindow.calls().size(), 6u);   // three misses, one hit, once more for each window call
    EXPECT_EQ(JournalLinesStartingWith({"GetWindowProcedure", "SetWindowProcedure"}),
              (std::vector<std::string>{"GetWindowProcedure", "SetWindowProcedure", "GetWindowProcedure"}));
}

// Under Wine a sleep of one of our threads was seen to end after 0 to 35 ms
// instead of 50: the poll and the tick keep their intervals by the clock.
TEST_F(StartupTest, PollAndTickKeepTheirIntervalsWhenASleepEndsEarly) {
    sim::SetTime(0, 1000);
    // The sim sleep has already moved the clock on by the full amount; the hook winds it back so
    // only up to 20 ms pass. A 50 ms sleep from 1000 reaches 1050 and is set back to 1020.
    sim::SetSleepHook([](uint32_t milliseconds) {
        const uint64_t now = plat::TickCount64();   // the sleep has moved the clock on by all of it
        sim::SetTime(0, now - milliseconds + std::min<uint32_t>(milliseconds, 20));
    });
    sim::AddModule("D2GFX.dll", 0x1000);
    void* window = sim::CreateFakeWindow(0xABCD);
    std::vector<uint64_t> asks;
    sim::Recorder getWindow;
    getWindow.setHandler([&](const sim::RecordedCall&) {
        asks.push_back(plat::TickCount64());
        return asks.size() <= 4 ? 0u : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    });
    sim::SetExport("D2GFX.dll", 10048, getWindow.entry());
    mrvn::gOriginalWndProc = 0;

    mrvn::InstallWindowProcWhenReady(nullptr);

    ASSERT_GE(asks.size(), 5u);
    // Asks stay exactly 50 ms apart even though each sleep now ends after 20, so the poll must
    // keep sleeping until the clock shows the full interval.
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(asks[i] - asks[i - 1], 50u) << "ask " << i;
    EXPECT_EQ(mrvn::gOriginalWndProc, 0xABCDu);

    // With no tick installed the call still runs its sleep, so the clock measures the 40 ms wait
    // alone.
    mrvn::gClientTick = nullptr;
    const uint64_t before = plat::TickCount64();
    mrvn::RunClientTickOnce(0);
    // Here too the 40 ms is measured by the clock, not by one shortened sleep.
    EXPECT_EQ(plat::TickCount64() - before, 40u);
}

namespace {
std::vector<uint32_t> gTicks;
void RecordTick(uint32_t counter) { gTicks.push_back(counter); }
void ThrowingTick(uint32_t) { throw std::runtime_error("tick failed"); }
}   // namespace

TEST_F(StartupTest, TickCounterWrapsAfter999999AndEachTickSleeps40Ms) {
    mrvn::gClientTick = &RecordTick;
    gTicks.clear();
    // The tick gets the counter before it advances: 999998, then 999999, then 999999 wraps to 0,
    // and the third call returns 1.
    uint32_t counter = 999998;
    for (int i = 0; i < 3; ++i) counter = mrvn::RunClientTickOnce(counter);
    EXPECT_EQ(gTicks, (std::vector<uint32_t>{999998, 999999, 0}));
    EXPECT_EQ(counter, 1u);
    EXPECT_EQ(sim::Sleeps(), (std::vector<uint32_t>{40, 40, 40}));

    mrvn::gClientTick = &ThrowingTick;   // a failing tick does not end the thread
    EXPECT_EQ(mrvn::RunClientTickOnce(7), 8u);
    // A null tick is skipped but the counter still advances, here from 8 to 9.
    mrvn::gClientTick = nullptr;
    EXPECT_EQ(mrvn::RunClientTickOnce(8), 9u);
}

TEST_F(StartupTest, ThreadThatCannotStartIsFatal) {
    // Every thread start fails, so attaching exits with code 255 and the message naming the
    // window-hook thread.
    sim::FailThreadStarts(true);
    EXPECT_EXIT(mrvn::AttachToGame(), ::testing::ExitedWithCode(255),
                "caption=\"Riftframe\" style=0x10 text=\"Could not start the window-hook thread\"");
}

TEST(RandomTest, FollowsTheRuntimeSequence) {
    // Seeding with 1 yields these first four values; reseeding with 1 restarts from 41.
    mrvn::SeedRandom(1);
    EXPECT_EQ(mrvn::NextRandom(), 41);
    EXPECT_EQ(mrvn::NextRandom(), 18467);
    EXPECT_EQ(mrvn::NextRandom(), 6334);
    EXPECT_EQ(mrvn::NextRandom(), 26500);
    mrvn::SeedRandom(1);
    EXPECT_EQ(mrvn::NextRandom(), 41);
}

TEST_F(StartupTest, ModArchivesAreMountedInOrderWithPriority6000) {
    sim::AddModule("D2WIN.dll", 0x10000);
    sim::Recorder loadArchive(0x1234, 20, 5);
    // The archive loader sits at a fixed offset inside D2WIN.dll rather than behind an export.
    sim::PlaceRoutine("D2WIN.dll", 0x7E60, loadArchive.entry());

    mrvn::MountModArchives();

    const char* expected[][2] = {
        {"mrvndata.mpq", "MRVNDATA"}, {"mrvnassets.mpq", "MRVNASSETS"}, {"mrvnmaps.mpq", "MRVNMAPS"}};
    ASSERT_EQ(loadArchive.calls().size(), 3u);
    // The archives must be mounted in this exact order. Each call takes priority 6000 in eax, then
    // on the stack the module name, the archive file, its name and two zero words.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i][0]);
        const sim::RecordedCall& call = loadArchive.calls()[i];
        EXPECT_EQ(call.regs.eax, 6000u);
        EXPECT_STREQ(reinterpret_cast<const char*>(call.stack[0]), "D2Win.DLL");
        EXPECT_STREQ(reinterpret_cast<const char*>(call.stack[1]), expected[i][0]);
        EXPECT_STREQ(reinterpret_cast<const char*>(call.stack[2]), expected[i][1]);
        EXPECT_EQ(call.stack[3], 0u);
        EXPECT_EQ(call.stack[4], 0u);
    }
}
