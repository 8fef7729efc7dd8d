// What the simulated host reports to the test program: a call list read
// while empty, and an end of the process that no test expects.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "simhost/SimHost.h"
#include "simhost/SimState.h"

namespace sim {
namespace {
TestReporter gReporter;
}   // namespace

void SetTestReporter(const TestReporter& reporter) { gReporter = reporter; }

void FailTheRunningTest(const std::string& what) {
    if (gReporter.fail == nullptr) {
        std::fprintf(stderr, "simulated host: %s\n", what.c_str());
        std::fflush(stderr);
        std::abort();
    }
    gReporter.fail(what);
    throw TestStopped{what};
}

const RecordedCall& Recorder::last() const {
    if (calls_.empty()) FailTheRunningTest("last() of a recorder that recorded no call");
    return calls_.back();
}

namespace detail {

void ReportProcessEnd(const char* how, int exitCode) {
    // Without a reporter (a program that is no test) the end is what it asked for.
    if (gReporter.fail == nullptr) return;
    if (gReporter.endExpected != nullptr && gReporter.endExpected()) return;
    FailTheRunningTest(std::string("the simulated host's ") + how + "(" + std::to_string(exitCode) +
                       ") was reached by a test that does not expect it (a death test does)");
}

}   // namespace detail
}   // namespace sim
