/*
 * Tests SetUpLogger, which installs a named file logger as spdlog's default at warn level. That
 * logger writes timestamped lines ending in CRLF under a log folder relative to the current
 * directory, flushes each message, and rotates by size while keeping three older files. A second
 * call keeps what the first set up, and a failure is reported on standard output without changing
 * the default logger. The fixture runs each test in its own fresh temporary folder, made the
 * current directory so the relative log folder lands inside it. It then restores the default
 * logger, the registry, the global level, backtrace and the working directory.
 */
#include "morvane/core/GameLog.h"

#include "morvane/core/FatalError.h"
#include "simhost/SimHost.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace mrvn::test {
namespace {

// Reads in binary mode so the CRLF line ends reach the regex unchanged.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test runs in a fresh folder and leaves spdlog's own default logger behind.
class GameLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousFolder_ = fs::current_path();
        // The random seed and test name keep different tests, and runs with different seeds, from
        // sharing a folder.
        folder_ = fs::temp_directory_path() /
                  ("mrvn_gamelog_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that stopped before its TearDown.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        previousDefault_ = spdlog::default_logger();
    }
    void TearDown() override {
        spdlog::set_default_logger(previousDefault_);   // also unregisters the file logger
        // Without dropping the name, the next test's SetUpLogger would find this logger registered
        // and reuse it, as SecondSetUpChangesNothing shows.
        spdlog::drop(kGameLogName);
        // Puts spdlog's global level and backtrace back to the state the next test starts from,
        // since SetUpLogger may have changed them.
        spdlog::set_level(spdlog::level::info);
        spdlog::disable_backtrace();
        // The directory is left before it is deleted, and the logger has been released above, so
        // nothing inside the folder is still in use.
        fs::current_path(previousFolder_);
        fs::remove_all(folder_);
    }
    fs::path folder_, previousFolder_;
    std::shared_ptr<spdlog::logger> previousDefault_;
};

TEST_F(GameLogTest, WritesCriticalLinesInThePatternAndDropsThoseBelowWarn) {
    SetUpLogger();
    auto logger = spdlog::get(kGameLogName);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(spdlog::default_logger(), logger);
    EXPECT_EQ(logger->level(), spdlog::level::warn);

    spdlog::info("not written");
    spdlog::debug("not written either");
    spdlog::critical("Unsupported game version 1.0.13.99");
    // printf-style markers must be written as plain text, not expanded.
    spdlog::warn("%s and %n stay text");

    // Flushed after every message, so the file holds both lines already.
    const std::string text = ReadFile(kGameLogPath);
    // One full log line: a millisecond timestamp with UTC offset, the logger name "client", the
    // level as group 1, the message as group 2, then CRLF.
    const std::regex line(
        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2}\]\[client\]\[(critical|warning)\]([^\r\n]*)\r\n)");
    std::vector<std::string> levels, messages;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        levels.push_back((*it)[1]);
        messages.push_back((*it)[2]);
    }
    // spdlog writes the warn level as "warning".
    EXPECT_EQ(levels, (std::vector<std::string>{"critical", "warning"})) << text;
    EXPECT_EQ(messages, (std::vector<std::string>{"Unsupported game version 1.0.13.99", "%s and %n stay text"}));
    EXPECT_EQ(text.find("not written"), std::string::npos);
    // Nothing but matching lines in the file.
    EXPECT_EQ(std::regex_replace(text, line, ""), "");
}

TEST_F(GameLogTest, AFatalErrorIsLoggedAsOneCriticalLine) {
    // Clears boxes from earlier tests; the reset at the end keeps this box from reaching later
    // ones.
    sim::Reset();
    SetUpLogger();
    ReportFatalError("Could not load D2GAME.dll: {0} %s");
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    // Flushed at once: the line is in the file by the time the box is up.
    const std::string text = ReadFile(kGameLogPath);
    // One newline in the file means the fatal error became exactly one line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("][client][critical]Could not load D2GAME.dll: {0} %s\r\n"), std::string::npos) << text;
    sim::Reset();
}

TEST_F(GameLogTest, SecondSetUpChangesNothing) {
    SetUpLogger();
    auto first = spdlog::get(kGameLogName);
    ASSERT_NE(first, nullptr);
    // A level the setup would not choose, so it shows whether the second call applies its settings
    // again.
    first->set_level(spdlog::level::err);

    SetUpLogger();
    EXPECT_EQ(spdlog::get(kGameLogName), first);
    EXPECT_EQ(spdlog::default_logger(), first);
    EXPECT_EQ(first->level(), spdlog::level::err);   // the global settings were not applied again
}

TEST_F(GameLogTest, UnwritableLogFolderIsReportedAndTheGameRunsOn) {
    // A plain file named like the log folder keeps the folder from being created, so setup must
    // fail.
    std::ofstream("mrvnlogs") << "a file where the folder should be";
    ::testing::internal::CaptureStdout();
    SetUpLogger();
    const std::string out = ::testing::internal::GetCapturedStdout();

    // rfind at position 0 is a prefix test: the output must start with the failure text.
    EXPECT_EQ(out.rfind("Log initialization failed: ", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    // Requires some reason text after the prefix.
    EXPECT_GT(out.size(), std::string("Log initialization failed: \n").size());
    EXPECT_EQ(spdlog::get(kGameLogName), nullptr);
    EXPECT_EQ(spdlog::default_logger(), previousDefault_);
    spdlog::critical("still safe to log");   // the library's own default logger remains usable
}

TEST_F(GameLogTest, RotatesAtTheSizeLimitKeepingThreeOlderFiles) {
    SetUpLogger();
    const std::string chunk(64 * 1024, 'x');
    // Enough for the live file and more than three rotations.
    const size_t lines = 5 * (kGameLogMaxBytes / chunk.size() + 1);
    for (size_t i = 0; i < lines; ++i) spdlog::error("{}", chunk);

    const fs::path folder = "mrvnlogs";
    for (const char* name : {"mrvn_game.log", "mrvn_game.1.log", "mrvn_game.2.log", "mrvn_game.3.log"}) {
        ASSERT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_LE(fs::file_size(folder / name), kGameLogMaxBytes) << name;
    }
    // The first rotated file must be full to within one chunk plus about 100 bytes for the line's
    // prefix and CRLF. This shows rotation comes only when the next line would not fit.
    EXPECT_GT(fs::file_size(folder / "mrvn_game.1.log"), kGameLogMaxBytes - chunk.size() - 100);
    size_t files = 0;
    // Exactly four files means the oldest file beyond .3 was deleted.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 4u);
}

}   // namespace
}   // namespace mrvn::test
