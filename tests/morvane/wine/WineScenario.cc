// The whole-game scenario's start-up and first chapter in the stand-in game
// under Wine, with the real Morvane.dll: the world (tests/morvane/support) on
// the simulated host's Windows backend, over the stand-in host modules of
// this folder. Its DllMain runs the real start-up (the patch tables write into
// the stand-in images, the installers fill the host's tables) and its own
// threads run: the window hook puts its procedure into the game window, the
// tick enters the game when the client's player appears. The game is then
// driven through the host's entry points only, as on the simulated host
// (tests/morvane/scenario), and checked where it shows outside the DLL.
// Named .cc: morvane_tests takes in every .cpp under tests/morvane.
#include <cstdio>
#include <fstream>
#include <map>

#include "morvane/binding/Accessor.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/ResolverModules.h"
#include "simhost/windows/SimHostWindows.h"
#include "tests/main/TestSummary.h"
#include "tests/morvane/binding/PatchHostImages.h"
#include "tests/morvane/scenario/ScenarioWorld.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

// How long the DLL's threads may take for what a step waits for. The window
// hook asks every 50 ms and the tick runs every 40 ms; Wine was seen to stall
// a thread for seconds on a loaded machine.
constexpr uint32_t kThreadWaitMilliseconds = 20000;
constexpr uint8_t kPlayerOptionMessage = 0x5C;

// Every host module the world adds (as AddSimulatedGame names them), loaded
// from the folder before the world is made.
std::vector<std::string> StandInModules() {
    std::map<std::string, bool> names;
    for (const HostAccessor* accessor : HostCatalogue()) names[ResolverModuleName(accessor->module)] = true;
    for (const HostImage& image : HostImages()) names[image.name] = true;
    std::vector<std::string> list;
    for (const auto& [name, unused] : names) list.push_back(name);
    return list;
}

class WineScenario : public ScenarioWorld {
protected:
    void SetUp() override {
        sim::LoadStandInModules(StandInModules());
        ScenarioWorld::SetUp();
        // From here on the main thread drives the game and holds the world;
        // the DLL's threads reach it while a step waits for them.
        lock_ = std::make_unique<sim::WorldLock>();
    }
    void TearDown() override {
        // The DLL's threads go on running until the program ends: the world
        // stays (its records are theirs to read) and stays locked (they wait
        // at their next host call).
        static_cast<void>(world_.release());
        static_cast<void>(lock_.release());
    }

    // The game folder holds the settings the player left; the game loads the
    // DLL; the window-hook thread finds the game window.
    void StartUp() override {
        {
            std::ofstream file("Morvane.json", std::ios::binary);
            file << kLastSettings;
        }
        morvane_ = sim::LoadProgramModule("Morvane.dll");
        ASSERT_NE(morvane_.base, nullptr) << "Morvane.dll did not load";
        // The program's own copy of the module table, which the world's host
        // sites are read from, as the DLL's start-up filled the DLL's.
        LoadGameModules();
        const uintptr_t host = world().client().hostProcedure();
        void* window = world().client().window();
        ASSERT_TRUE(
            sim::WaitWithWorldUnlocked([&] { return sim::WindowProcedureOf(window) != host; }, kThreadWaitMilliseconds))
            << "the window-hook thread did not put its procedure into the game window in " << kThreadWaitMilliseconds
            << " ms";
    }

    // The tick thread sees the client's player and sends the two settings.
    void AwaitEntering(size_t before) override {
        const SimClient& client = world().client();
        ASSERT_TRUE(
            sim::WaitWithWorldUnlocked([&] { return client.sent().size() >= before + 2; }, kThreadWaitMilliseconds))
            << "the tick thread did not enter the game in " << kThreadWaitMilliseconds
            << " ms: " << client.sent().size() - before << " of its 2 messages sent";
    }

    sim::LoadedModule morvane_;
    std::unique_ptr<sim::WorldLock> lock_;
};

TEST_F(WineScenario, StartUpAndAPlayerOfEachClassJoins) {
    PlayJoin();
    // The start-up put its own window procedure and the server's option
    // handler in place: both lie in Morvane.dll.
    EXPECT_TRUE(morvane_.Holds(sim::WindowProcedureOf(world().client().window())));
    EXPECT_TRUE(morvane_.Holds(*world().client().ServerHandlerSlot(kPlayerOptionMessage)));
    ExpectEveryoneJoinedAndLocked();
}

}   // namespace
}   // namespace mrvn::testing

// A main of its own: the DLL's threads run on after the tests, so the program
// ends its process at once (no exit handlers, no unloading under them). It
// prints the tests' summary line as the shared main does, and run-startup.sh
// passes the run only on that line with every test run and none failed: an end
// before it (a stray _exit(0) on any thread) fails whatever its status.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stderr);
    mrvn::testmain::PrintSummaryLine();
    sim::EndProgram(result);
}
