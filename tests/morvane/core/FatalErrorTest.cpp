/*
 * Tests that a fatal error is written at critical level through spdlog's default logger, shown in
 * an error message box by the simulated host, and ends the process. The fixture replaces the
 * default logger with one that writes into an in-memory stream with a bare "level|message"
 * pattern, so the log can be compared exactly. It restores the earlier logger and clears the
 * simulated host after each test. The death test does not use the fixture, so it sets up its own
 * standard-error logger inside the child process.
 */
#include "morvane/core/FatalError.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>

#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace mrvn::test {
namespace {

class FatalErrorTest : public ::testing::Test {
protected:
    // Clearing the simulated host first means the message-box counts below see only this test's
    // boxes.
    void SetUp() override {
        sim::Reset();
        previous_ = spdlog::default_logger();
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(log_);
        // "%l|%v" drops the timestamp and logger name, leaving "critical|text" followed by a
        // newline, which can be matched exactly.
        sink->set_pattern("%l|%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
    }
    void TearDown() override {
        // The installed sink writes into log_, which is destroyed with the fixture; a later test
        // still logging through it would write to a dead stream.
        spdlog::set_default_logger(previous_);
        sim::Reset();
    }
    std::ostringstream log_;
    std::shared_ptr<spdlog::logger> previous_;
};

TEST_F(FatalErrorTest, LogsAtCriticalAndShowsTheErrorBox) {
    // The braces are left in on purpose: the expected log line shows the text is not treated as a
    // format string.
    ReportFatalError("Cannot go on {0} with {}");
    EXPECT_EQ(log_.str(), "critical|Cannot go on {0} with {}\n") << "the text is logged as it stands";
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, "Cannot go on {0} with {}");
    EXPECT_EQ(sim::MessageBoxes()[0].caption, "Riftframe");
    EXPECT_EQ(sim::MessageBoxes()[0].style, plat::kMbIconError);
}

TEST_F(FatalErrorTest, WithoutADefaultLoggerTheBoxIsStillShown) {
    // With no default logger, the box must still appear and nothing may fail.
    spdlog::set_default_logger(nullptr);
    ReportFatalError("OpenProcessToken Failed");
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, "OpenProcessToken Failed");
}

// A -1 exit is expected to show up as 255, its low eight bits; the regex is matched against the
// child's standard error.
TEST(FatalErrorDeathTest, EndsTheProcessWithExitCodeMinusOne) {
    EXPECT_EXIT(
        {
            spdlog::set_default_logger(
                std::make_shared<spdlog::logger>("death", std::make_shared<spdlog::sinks::stderr_sink_st>()));
            FatalError(std::string("LookupPrivilegeValue Failed"));
        },
        ::testing::ExitedWithCode(255), "critical.*LookupPrivilegeValue Failed");
}

}   // namespace
}   // namespace mrvn::test
