// A program of tests on the simulated host fails the running test where the
// host's checks fail (a call list read while empty, the process ended while
// a test runs), instead of crashing or ending the whole run.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "simhost/SimHost.h"
#include "tests/main/TestMain.h"

namespace {

// Static initialisation runs on the thread that then runs the tests.
const std::thread::id kTestThread = std::this_thread::get_id();

void FailTheTest(const std::string& what) {
    ADD_FAILURE() << "simulated host: " << what;
    // On the tests' thread the host's check then throws, and the test stops.
    // On a thread of its own (a quick-cast worker, a test's std::thread) that
    // throw would leave the thread's function and end the program through
    // std::terminate with no test named: the program ends here instead, with
    // the early-end status and the test's name. The tests after it do not run.
    if (std::this_thread::get_id() != kTestThread)
        mrvn::testmain::EndEarly("the simulated host failed the test on a thread of its own");
}

// A death test's child is meant to end (fork or re-run alike).
bool InDeathTestChild() { return ::testing::internal::InDeathTestChild(); }

// Set once for the whole program, before any test runs.
[[maybe_unused]] const bool kReporterSet = [] {
    sim::SetTestReporter({&FailTheTest, &InDeathTestChild});
    return true;
}();

}   // namespace
