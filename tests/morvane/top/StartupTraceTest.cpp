// One whole start-up on the simulated host, traced through the journal.
#include <filesystem>
#include <fstream>
#include <utility>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/client/ClientMessageHandlers.h"
#include "morvane/core/GameVersion.h"
#include "morvane/core/Random.h"
#include "morvane/core/Settings.h"
#include "morvane/rules/GameDataOverrides.h"
#include "morvane/shared/ClientState.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/top/FunctionTableInstallers.h"
#include "morvane/top/InstallerSchedule.h"
#include "morvane/top/Startup.h"
#include "simhost/SimHostTest.h"
#include "tests/morvane/core/SettingsFolder.h"
#include "tests/morvane/support/SimGame.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gInstallerCalls;
template <int N>
int RecordInstaller() {
    sim::Note("installer " + std::to_string(N));
    return 1;
}

class StartupTraceTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        // The version set to 0 here is set back to -1 in TearDown, so each test starts and ends
        // with the same global state.
        SetGameVersionForTests(0);
        mrvn::UnbindAllForTests();
        // The copy is taken before the test body, because both tests overwrite the global schedule
        // and the second test checks the built installers in their slots.
        savedSchedule_ = mrvn::gInstallerSchedule;
    }
    void TearDown() override {
        // Restoring first matters: without it, a later test would find the recorders or tracers in
        // the schedule instead of the built installers.
        mrvn::gInstallerSchedule = savedSchedule_;
        mrvn::UnbindAllForTests();
        SetGameVersionForTests(-1);
        SimHostTest::TearDown();
    }

    std::array<mrvn::InstallerSlot, 16> savedSchedule_;
    mrvn::test::SettingsFolder folder_;   // the start-up writes the settings file here
};

// The position of the first journal line equal to `line` at or after `from`; npos when none.
size_t Find(const std::string& line, size_t from = 0) {
    // The search starts at `from` inclusive, so passing the previous match makes each later search
    // require its line at or after that one; repeating a search for the same line from its own
    // match returns that match again.
    const auto& journal = sim::Journal();
    for (size_t i = from; i < journal.size(); ++i)
        if (journal[i] == line) return i;
    return std::string::npos;
}

}   // namespace

TEST_F(StartupTraceTest, OneStartUpRunsEveryStepInOrder) {
    mrvn::testing::AddSimulatedGame();
    sim::Recorder loadArchive(1, 20, 5), regLoad(0, 16), regSave(1, 16), window(0);
    // Notes the archive name taken from stack slot 1 and the eax value, so the search below can
    // check each archive's 6000 in one line.
    loadArchive.setHandler([](const sim::RecordedCall& call) {
        sim::Note(std::string("LoadArchive ") + reinterpret_cast<const char*>(call.stack[1]) +
                  " eax=" + std::to_string(call.regs.eax));
        return 1u;
    });
    regLoad.setHandler([](const sim::RecordedCall&) {
        // Answers 0; the trace later expects the start-up to save the value 0.
        sim::Note("RegLoadValue Render");
        return 0u;
    });
    regSave.setHandler([](const sim::RecordedCall& call) {
        sim::Note("RegSaveValue Render " + std::to_string(call.stack[3]));
        return 1u;
    });
    // Puts the recorders at fixed offsets in the simulated modules, so the start-up's calls there
    // reach the handlers above.
    sim::PlaceRoutine("D2WIN.dll", 0x7E60, loadArchive.entry());
    sim::PlaceRoutine("STORM.dll", 0x3C1D0, regLoad.entry());
    sim::PlaceRoutine("STORM.dll", 0x3C080, regSave.entry());
    sim::SetExport("D2GFX.dll", 10048, window.entry());
    // All sixteen slots become recorders named "1" to "16", so the journal shows the order in
    // which the start-up walks the schedule without running any real installer.
    mrvn::gInstallerSchedule = {{
        {"1", &RecordInstaller<1>},
        {"2", &RecordInstaller<2>},
        {"3", &RecordInstaller<3>},
        {"4", &RecordInstaller<4>},
        {"5", &RecordInstaller<5>},
        {"6", &RecordInstaller<6>},
        {"7", &RecordInstaller<7>},
        {"8", &RecordInstaller<8>},
        {"9", &RecordInstaller<9>},
        {"10", &RecordInstaller<10>},
        {"11", &RecordInstaller<11>},
        {"12", &RecordInstaller<12>},
        {"13", &RecordInstaller<13>},
        {"14", &RecordInstaller<14>},
        {"15", &RecordInstaller<15>},
        {"16", &RecordInstaller<16>},
    }};
    // A nonzero page, so the check at the end can show that the start-up reset it to 0.
    mrvn::gCurrentStashPage = 7;
    sim::SetTime(1234567, 1000);

    // Everything after this reads the journal the start-up left.
    ASSERT_EQ(mrvn::AttachToGame(), 1);

    // privilege, then the window-hook thread
    size_t at = Find("OpenProcessToken");
    ASSERT_NE(at, std::string::npos);
    at = Find("CloseToken", at);
    // If CloseToken is missing, `at` is npos, the loop in Find does not run and this search also
    // gives npos, so the assertion below covers both cases.
    const size_t windowThread = Find("StartThread", at);
    ASSERT_NE(windowThread, std::string::npos);
    // the 27 module rows, in table order
    at = windowThread;
    // Each search starts at the previous match, so the rows must appear in the table's order after
    // the window thread.
    for (const mrvn::GameModuleRow& row : mrvn::gModuleTable) {
        at = Find(std::string("GetModule ") + row.name, at);
        ASSERT_NE(at, std::string::npos) << row.name;
    }
    // the archives, with priority 6000
    for (const char* archive : {"mrvndata.mpq", "mrvnassets.mpq", "mrvnmaps.mpq"}) {
        at = Find(std::string("LoadArchive ") + archive + " eax=6000", at);
        ASSERT_NE(at, std::string::npos) << archive;
    }
    // the patch tables wrote into the host
    at = Find("ChangeProtection", at);
    ASSERT_NE(at, std::string::npos);
    // the sixteen installers in order
    for (int i = 1; i <= 16; ++i) {
        at = Find("installer " + std::to_string(i), at);
        ASSERT_NE(at, std::string::npos) << i;
    }
    // Searching from the last installer's line: any protection change after it would be a write
    // made after the installers ran.
    EXPECT_EQ(Find("ChangeProtection", at), std::string::npos);   // nothing patched after the installers
    at = Find("CommandLineArguments", at);
    ASSERT_NE(at, std::string::npos);
    at = Find("RegLoadValue Render", at);
    ASSERT_NE(at, std::string::npos);
    at = Find("RegSaveValue Render 0", at);
    ASSERT_NE(at, std::string::npos);
    const size_t tickThread = Find("StartThread", at);
    ASSERT_NE(tickThread, std::string::npos);
    // tickThread + 1 skips the match itself, so this proves exactly one thread was started after
    // the settings were saved.
    EXPECT_EQ(Find("StartThread", tickThread + 1), std::string::npos);

    // the settings file was created with its backup, the state reset and the generator seeded
    EXPECT_TRUE(fs::exists("Morvane.json"));
    EXPECT_TRUE(fs::exists("Morvane.json.bak"));
    EXPECT_EQ(mrvn::gCurrentStashPage, 0);
    // Draws once, reseeds with the time value set earlier, then draws again. Equal values show
    // that the generator had been seeded with 1234567 and not drawn from since.
    const int drawn = mrvn::NextRandom();
    mrvn::SeedRandom(1234567);
    EXPECT_EQ(drawn, mrvn::NextRandom());
    // the threads were started, not run: the window procedure is not installed yet
    EXPECT_TRUE(window.calls().empty());
}

namespace {

// The schedule as built, each filled slot traced by its name before it runs.
std::array<mrvn::InstallerSlot, 16> gBuiltSchedule;
template <size_t N>
int TracedInstaller() {
    // Slot N's name is taken from the copy, because the live slot N now points at this function;
    // calling the live slot would recurse.
    sim::Note(std::string("installer ") + gBuiltSchedule[N].name);
    // Passes on the real installer's result, so the start-up sees the same outcome as it would
    // without the trace.
    return gBuiltSchedule[N].install();
}
template <size_t... N>
void TraceFilledSlots(std::index_sequence<N...>) {
    // The copy must come before the fold below overwrites the live slots. Filled slots get their
    // tracer; empty ones stay null.
    gBuiltSchedule = mrvn::gInstallerSchedule;
    ((mrvn::gInstallerSchedule[N].install = gBuiltSchedule[N].install ? &TracedInstaller<N> : nullptr), ...);
}

}   // namespace

TEST_F(StartupTraceTest, TheBuiltInstallersRunInTheirSlotsOrder) {
    // Slot numbers here are 1-based; both lookups subtract one.
    const std::pair<size_t, mrvn::Installer> slots[] = {
        {1, &mrvn::InstallItemUseFunctions},
        {2, &mrvn::InstallSkillFunctions},
        {3, &mrvn::InstallClientSkillStartFunctions},
        {4, &mrvn::InstallSkillDescFunctions},
        {5, &mrvn::InstallUnitEventCallbacks},
        {6, &mrvn::InstallObjectFunctions},
        {7, &mrvn::InstallMonsterAiFunctions},
        {8, &mrvn::InstallServerMissileHitFunctions},
        {9, &mrvn::InstallServerMissileDamageFunctions},
        {10, &mrvn::InstallClientMissileHitFunctions},
        {11, &mrvn::InstallClientMissileDoFunctions},
        {12, &mrvn::InstallShrineFunctions},
        {13, &mrvn::InstallItemPropertyFunction},
        {14, &mrvn::InstallGameDataOverrides},
        {15, &mrvn::InstallCustomPackets},
        {16, &mrvn::InstallPacketSlotHook},
    };
    for (auto [slot, installer] : slots) EXPECT_EQ(mrvn::gInstallerSchedule[slot - 1].install, installer) << slot;

    mrvn::testing::AddSimulatedGame();
    sim::Recorder loadArchive(1, 20, 5), regLoad(0, 16), regSave(1, 16), window(0);
    sim::PlaceRoutine("D2WIN.dll", 0x7E60, loadArchive.entry());
    sim::PlaceRoutine("STORM.dll", 0x3C1D0, regLoad.entry());
    sim::PlaceRoutine("STORM.dll", 0x3C080, regSave.entry());
    sim::SetExport("D2GFX.dll", 10048, window.entry());
    // Wraps the slots after the recorders are placed and before the start-up runs.
    TraceFilledSlots(std::make_index_sequence<16>());

    ASSERT_EQ(mrvn::AttachToGame(), 1);

    std::vector<std::string> ran;
    for (const std::string& line : sim::Journal())
        if (line.starts_with("installer ")) ran.push_back(line.substr(10));
    std::vector<std::string> expected;
    for (auto [slot, installer] : slots) expected.push_back(mrvn::gInstallerSchedule[slot - 1].name);
    EXPECT_EQ(ran, expected);
    // the real installers ran: the last one's entry holds its function
    const uintptr_t gameTable = mrvn::BoundAddress(mrvn::acc::D2GAME_OffFA3F8);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(gameTable + 0x10),
              mrvn::HostWord(reinterpret_cast<const void*>(&MrvnEdge_SetPathTargetAndForward)));
}
