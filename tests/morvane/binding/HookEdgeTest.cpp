// What the generated exception edges of the inbound bridges rely on: the
// host's words become the rows' types and back without losing what the host
// meant, and a failing hook is logged by name once.
#include "morvane/binding/HookEdge.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "morvane/binding/records/Forward.h"
#include "tests/morvane/binding/BindingTestSupport.h"

namespace mrvn {
namespace {

using edge::FromWord;
using edge::ToWord;

TEST(HookEdge, WordsBecomeTheRowsTypesAndBack) {
    // Narrow ids keep the low bits the host gave; signed values keep their bits.
    EXPECT_EQ(FromWord<int16_t>(0x0001FFFFu), -1);
    EXPECT_EQ(FromWord<uint16_t>(0xABCD1234u), 0x1234);
    EXPECT_EQ(FromWord<uint8_t>(0x1FFu), 0xFF);
    EXPECT_EQ(FromWord<int32_t>(0xFFFFFFFEu), -2);
    EXPECT_EQ(ToWord(int32_t{-2}), 0xFFFFFFFEu);
    EXPECT_EQ(ToWord(int16_t{-1}), 0xFFFFFFFFu);
    // Any non-zero word is true (the host's flags are not always 1).
    EXPECT_TRUE(FromWord<bool>(0x100u));
    EXPECT_FALSE(FromWord<bool>(0u));
    EXPECT_EQ(ToWord(true), 1u);
    // Pointers pass unchanged both ways.
    int32_t value = 7;
    const uint32_t word = ToWord(&value);
    EXPECT_EQ(FromWord<int32_t*>(word), &value);
    EXPECT_EQ(FromWord<Unit*>(0u), nullptr);
    EXPECT_EQ(ToWord(static_cast<const char16_t*>(nullptr)), 0u);
}

TEST(HookEdge, AFailingHookIsLoggedByNameOnce) {
    test::LogCapture capture;
    std::atomic_flag first, second;
    edge::ReportHookFault("RollBlock", first);
    edge::ReportHookFault("RollBlock", first);
    edge::ReportHookFault("GetKeyName", second);
    const std::string text = capture.Text();
    EXPECT_EQ(text,
              "error|RollBlock: the hook failed; the host gets its fallback (later failures are not logged)\n"
              "error|GetKeyName: the hook failed; the host gets its fallback (later failures are not logged)\n");
}

// A step whose failure must not stop the rest of its hook: a step that runs
// through answers true; one that throws answers false, and its name is
// logged the first time only, however often it fails.
TEST(HookEdge, AFailingStepIsSkippedAndLoggedByNameOnce) {
    test::LogCapture capture;
    int ran = 0;
    EXPECT_TRUE(edge::GuardedStep("Hook: the step", [&] { ++ran; }));
    for (int call = 0; call < 2; ++call)
        EXPECT_FALSE(edge::GuardedStep("Hook: the failing step", [&] {
            ++ran;
            throw std::runtime_error("failed");
        }));
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(capture.Text(),
              "error|Hook: the failing step: the step failed; the hook goes on without it (later failures are not "
              "logged)\n");
}

}   // namespace
}   // namespace mrvn
