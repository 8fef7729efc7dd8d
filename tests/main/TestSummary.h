// The summary line every GoogleTest program of the tests prints last, after
// its whole run: the shared main (TestMain.cpp) and the one program with a
// main of its own, the Wine scenario (tests/morvane/wine/WineScenario.cc, which
// ends its process itself while the DLL's threads still run). What passes a
// run is that line with its counts, not the status alone: an end the main
// never sees (_exit, std::_Exit, the exit system call) ends with the status it
// asked for but without the line. tests/main/RunTestProgram.sh and
// tests/morvane/wine/run-startup.sh look for it: keep the three in step.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

namespace mrvn::testmain {

inline constexpr const char* kSummaryLine = "[ FINISHED ] the shared test main ran to its end";

// "<kSummaryLine>: N test(s) run, M failed" on stdout, flushed.
inline void PrintSummaryLine() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::printf("%s: %d test(s) run, %d failed\n", kSummaryLine, unit.test_to_run_count(), unit.failed_test_count());
    std::fflush(stdout);
}

}   // namespace mrvn::testmain
