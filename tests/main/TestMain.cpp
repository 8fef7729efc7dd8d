// The main of every GoogleTest program of the tests. A test that reaches the
// runtime's exit(0) (from any thread, through any code) would end the run
// before the tests after it and before the summary, with the status of a
// pass. Here a program that ends before it has printed its summary fails,
// whatever status the end asked for; only a death test's child, which is
// meant to end, ends as it asks.
//
// Ends that no handler sees (_exit, std::_Exit, the exit system call, exec of
// another program) are caught outside: this main prints the summary line last
// (TestSummary.h), and ctest runs every program through
// tests/main/RunTestProgram.sh, which passes an entry only with status 0 and
// that line. The configure refuses a test program that does not link this
// main (cmake/TestPrograms.cmake).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "tests/main/TestMain.h"
#include "tests/main/TestSummary.h"

namespace {

// The status of a program that ended before its summary line.
constexpr int kEndedEarly = 3;

std::atomic<bool> gSummaryPrinted{false};

}   // namespace

namespace mrvn::testmain {

void EndEarly(const char* why) {
    const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fflush(stdout);   // what the tests printed comes first
    std::fprintf(stderr, "\n[  ENDED   ] %s, in %s%s%s\n", why,
                 running != nullptr ? running->test_suite_name() : "no test", running != nullptr ? "." : "",
                 running != nullptr ? running->name() : "");
    std::fflush(stderr);
    _exit(kEndedEarly);
}

}   // namespace mrvn::testmain

namespace {

void FailAnEarlyEnd() {
    // gtest's own way to tell a death test's child (fork or re-run) from the
    // program that runs the tests; the child's end is the test's to judge.
    if (gSummaryPrinted.load() || ::testing::internal::InDeathTestChild()) return;
    mrvn::testmain::EndEarly("the test program ended before its summary line");
}

}   // namespace

int main(int argc, char** argv) {
    std::atexit(&FailAnEarlyEnd);
    std::at_quick_exit(&FailAnEarlyEnd);
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    gSummaryPrinted = true;
    mrvn::testmain::PrintSummaryLine();
    return result;
}
