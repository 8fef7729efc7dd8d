// A program of tests on the simulated host fails the running test where the
// host's checks fail (a call list read while empty, the process ended while
// a test runs), instead of crashing or ending the whole run.
#include <gtest/gtest.h>

#include <string>

#include "simhost/SimHost.h"

namespace {

void FailTheTest(const std::string& what) { ADD_FAILURE() << "simulated host: " << what; }

// A death test's child is meant to end (fork or re-run alike).
bool InDeathTestChild() { return ::testing::internal::InDeathTestChild(); }

// Set once for the whole program, before any test runs.
[[maybe_unused]] const bool kReporterSet = [] {
    sim::SetTestReporter({&FailTheTest, &InDeathTestChild});
    return true;
}();

}   // namespace
