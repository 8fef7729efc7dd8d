// The main of every GoogleTest program of the tests. ctest judges a run by
// its exit status, and a test that reaches the runtime's exit(0) (from any
// thread, through any code) would end the run before the tests after it and
// before the summary, with the status of a pass. Here a program that ends
// before it has printed its summary fails, whatever status the end asked for;
// only a death test's child, which is meant to end, ends as it asks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// The status of a program that ended before its summary line.
constexpr int kEndedEarly = 3;

std::atomic<bool> gSummaryPrinted{false};

void FailAnEarlyEnd() {
    // gtest's own way to tell a death test's child (fork or re-run) from the
    // program that runs the tests; the child's end is the test's to judge.
    if (gSummaryPrinted.load() || ::testing::internal::InDeathTestChild()) return;
    const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fflush(stdout);   // what the tests printed comes first
    std::fprintf(stderr, "\n[  ENDED   ] the test program ended before its summary line, in %s%s%s\n",
                 running != nullptr ? running->test_suite_name() : "no test", running != nullptr ? "." : "",
                 running != nullptr ? running->name() : "");
    std::fflush(stderr);
    _exit(kEndedEarly);
}

}   // namespace

int main(int argc, char** argv) {
    std::atexit(&FailAnEarlyEnd);
    std::at_quick_exit(&FailAnEarlyEnd);
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    gSummaryPrinted = true;
    return result;
}
