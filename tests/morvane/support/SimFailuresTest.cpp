// The simulated client's full logs fail the one test that filled them (the
// test program's reporter), instead of ending the whole run.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "morvane/binding/HostCatalogue.h"
#include "tests/morvane/support/SimClient.h"
#include "tests/morvane/support/SimFailures.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {
namespace {

void FailTheRunningTest(const char* what) { ADD_FAILURE() << "simulated client: " << what; }

// Set once for the whole test program, before any test runs.
const bool kReporterSet = [] {
    SetSimFailureReporter(&FailTheRunningTest);
    return true;
}();

using SimFailures = WorldTest;

TEST_F(SimFailures, AFullMessageLogFailsTheTestAndDropsTheMessage) {
    ASSERT_TRUE(kReporterSet);
    SimClient& client = world().client();
    const uint8_t message[] = {0x5A};
    const size_t capacity = client.sent().capacity();   // reserved up front
    ASSERT_GT(capacity, 0u);
    for (size_t i = 0; i < capacity; ++i) D2NET_SendToServer(sizeof message, 0, message);
    ASSERT_EQ(client.sent().size(), capacity);
    EXPECT_NONFATAL_FAILURE(D2NET_SendToServer(sizeof message, 0, message), "message log is full");
    EXPECT_EQ(client.sent().size(), capacity) << "dropped";
    client.Clear();
    D2NET_SendToServer(sizeof message, 0, message);
    EXPECT_EQ(client.sent().size(), 1u) << "a cleared log takes messages again";
}

}   // namespace
}   // namespace mrvn::testing
