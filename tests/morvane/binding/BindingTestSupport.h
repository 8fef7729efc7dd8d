// Shared set-up for the binding tests: a clean simulated host, no bindings
// left from an earlier test, game version 1.0.13.60, and a way for death tests
// to see FatalError's log line on stderr.
#pragma once
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

#include "morvane/binding/Accessor.h"
#include "morvane/core/GameVersion.h"
#include "simhost/SimHost.h"

namespace mrvn::test {

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::Reset();
        UnbindAllForTests();
        SetGameVersionForTests(0);
    }
    void TearDown() override {
        UnbindAllForTests();
        sim::Reset();
    }
};

// Inside a death test: FatalError logs through the default logger; send it to
// stderr so that the expected message can be matched.
inline void LogToStderr() {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("death", std::make_shared<spdlog::sinks::stderr_sink_st>()));
}

// Sends the default logger's lines ("level|text") to a string while it lives.
class LogCapture {
public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(text_);
        sink->set_pattern("%l|%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::shared_ptr<spdlog::logger> previous_;
};

// FatalError terminates with exit code -1.
inline bool EndedByFatalError(int status) { return ::testing::ExitedWithCode(255)(status); }

}   // namespace mrvn::test
