// The program the early-end checks run (tests/CMakeLists.txt): its second
// test ends the process in the way MRVN_EARLY_END names; the others are what
// a run goes on to. Run with no MRVN_EARLY_END it passes: the checks then
// show that the end alone made the run fail.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace {

std::string Way() {
    const char* way = std::getenv("MRVN_EARLY_END");
    return way != nullptr ? way : "";
}

TEST(EarlyEnd, FirstRunsToItsEnd) { EXPECT_EQ(1 + 1, 2); }

TEST(EarlyEnd, SecondEndsTheProcess) {
    const std::string way = Way();
    if (way == "seam-exit") plat::ExitCurrentProcess(0);
    if (way == "seam-terminate") plat::TerminateCurrentProcess(0);
    if (way == "runtime-exit") std::exit(0);
    if (way == "quick-exit") std::quick_exit(0);
    if (way == "thread-exit") std::thread([] { std::exit(0); }).join();
    // Ends no handler sees, each with the status of a pass.
    if (way == "underscore-exit") _exit(0);
    if (way == "underscore-Exit") std::_Exit(0);
    if (way == "exit-system-call") syscall(SYS_exit_group, 0);
    if (way == "exec") execl("/bin/true", "true", static_cast<char*>(nullptr));
    // The simulated host's exit reached on a thread of the test's own.
    if (way == "seam-exit-on-a-thread") std::thread([] { plat::ExitCurrentProcess(0); }).join();
    if (way == "empty-recorder") {
        sim::Recorder never;
        EXPECT_EQ(never.last().regs.eax, 0u);
    }
}

// A death test still sees the end it expects, with the status asked for.
TEST(EarlyEnd, ThirdExpectsTheEndInADeathTest) {
    EXPECT_EXIT(plat::ExitCurrentProcess(7), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
}

}   // namespace
