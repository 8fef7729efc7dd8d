// Starting "PlugY.exe" from the program's folder, without waiting for it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "launcher/src/bridge/ProgramStart.h"
#include "tests/launcher/support/BridgeFixture.h"

namespace mrvn::launcher::testing {
namespace {

using nlohmann::json;

bool WaitFor(const std::filesystem::path& file, std::chrono::seconds limit) {
    // The deadline is on the steady clock, so a change of wall time neither cuts the wait short
    // nor stretches it.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(file)) return true;
        // Polls every 20 ms; once the limit passes it returns false without a last look.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class StartingPlugY : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // These check the defaults before the fixture replaces them: 5 seconds for the first part
        // and a minute for the whole.
        EXPECT_EQ(config.startWatch.first, std::chrono::seconds(5));
        EXPECT_EQ(config.startWatch.whole, std::chrono::minutes(1));
        config.startWatch = {std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
    }
};

TEST_F(StartingPlugY, RunsTheStarterInItsFolderAndDoesNotWait) {
    // The stand-in records its folder and arguments, then outlives the reply.
    WriteAll(folder / "PlugY.exe",
             "#!/bin/sh\nexec >/dev/null 2>&1\npwd > started.txt\necho \"$#\" >> started.txt\nsleep 3\ntouch "
             "finished.txt\n");
    ::chmod((folder / "PlugY.exe").c_str(), 0755);

    const auto before = std::chrono::steady_clock::now();
    const json reply = Ask(R"({"id":1,"op":"runCommand","args":{"name":"PlugY","args":[]}})");
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    ASSERT_TRUE(WaitFor(folder / "started.txt", std::chrono::seconds(10)));
    // pwd creates started.txt before echo appends the argument count, so the short pause lets the
    // second line land.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The folder as working directory, and "0" arguments for the empty args list.
    EXPECT_EQ(ReadAll(folder / "started.txt"), folder.string() + "\n0\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "finished.txt"));
}

TEST_F(StartingPlugY, TheGameInheritsNoDescriptorOfTheLauncher) {
    // A descriptor opened without close-on-exec, below the ones the shell
    // running the stand-in uses for itself (10 and up).
    const int opened = ::open((folder / "held.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(opened, 0);
    // F_DUPFD takes the lowest free number at or above 5, and the copy never has close-on-exec
    // set.
    const int leaked = ::fcntl(opened, F_DUPFD, 5);
    ::close(opened);
    ASSERT_GE(leaked, 5);
    // At 10 or above it could clash with descriptors the shell opens for itself, and the check
    // would prove nothing.
    ASSERT_LT(leaked, 10);
    WriteAll(folder / "PlugY.exe", "#!/bin/sh\nfor fd in 0 1 2 " + std::to_string(leaked) +
                                       "; do [ -e /proc/$$/fd/$fd ] && echo $fd; done > fds.txt\nexit 0\n");
    ::chmod((folder / "PlugY.exe").c_str(), 0755);
    const json reply = Ask(R"({"id":1,"op":"runCommand","args":{"name":"PlugY","args":[]}})");
    ::close(leaked);
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    ASSERT_TRUE(WaitFor(folder / "fds.txt", std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Only the three standard descriptors: the leaked one was not passed on.
    EXPECT_EQ(ReadAll(folder / "fds.txt"), "0\n1\n2\n");
}

TEST_F(StartingPlugY, AStarterThatCannotRunIsReported) {
    // No "#!" line and no execute bit, so the system refuses it.
    WriteAll(folder / "PlugY.exe", "not a program");
    ::chmod((folder / "PlugY.exe").c_str(), 0644);
    const json reply = Ask(R"({"id":1,"op":"runCommand","args":{"name":"PlugY"}})");
    EXPECT_EQ(reply["ok"], false);
    // Only part of the message is checked.
    EXPECT_NE(reply.value("error", "").find("cannot be run"), std::string::npos) << reply.dump();
}

TEST_F(StartingPlugY, AnEarlyEndWithAnErrorIsReported) {
    // Two seconds for both parts, so an end within them is reported in the reply itself, while
    // "ends after the watch" sleeps 3 seconds, past it.
    config.startWatch = {std::chrono::seconds(2), std::chrono::seconds(2)};
    struct Case {
        const char* name;
        std::string script;
        bool ok;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"exit code", "echo 'cannot find the game' ; exit 53", false,
         "PlugY.exe stopped with an error right after it started"},
        {"crash", "kill -SEGV $$", false, "PlugY.exe crashed right after it started"},
        // Asked to end from outside (a task manager, the session's end): no
        // failure of the start.
        {"ended", "kill -TERM $$", true, ""},
        {"interrupted", "kill -INT $$", true, ""},
        {"hung up", "kill -HUP $$", true, ""},
        // Killed: what the system does when memory runs out.
        {"killed", "kill -9 $$", false,
         "PlugY.exe was closed by the system or another program right after it started; the computer may have run "
         "short of memory, so close other programs if it keeps happening"},
        // A starter that hands over to the game and ends at once is fine.
        {"exit 0", "exit 0", true, ""},
        {"ends after the watch", "sleep 3; exit 1", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder / "PlugY.exe", "#!/bin/sh\n" + c.script + "\n");
        ::chmod((folder / "PlugY.exe").c_str(), 0755);
        const auto started = std::chrono::steady_clock::now();
        const json reply = Ask(R"({"id":1,"op":"runCommand","args":{"name":"PlugY","args":[]}})");
        EXPECT_EQ(reply["ok"], c.ok) << reply.dump();
        // value gives "" when the reply has no error key, so the cases expecting "" check that
        // none is there.
        EXPECT_EQ(reply.value("error", ""), c.error);
        // Watched no longer than the watch.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2800));
    }
}

// A program that ends with an error after Play was answered but within the
// whole watch is told through "watchCommand"; the program is not a child of
// the launcher meanwhile.
TEST_F(StartingPlugY, ALaterEndWithAnErrorIsToldWhenTheWatchAsks) {
    // 300 ms first and 3 seconds whole: each script sleeps at least 1 second, so the reply comes
    // first and the end falls in the rest of the watch, except the 4-second sleep.
    config.startWatch = {std::chrono::milliseconds(300), std::chrono::seconds(3)};
    struct Case {
        const char* name;
        std::string script;
        bool ok;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"exit code", "sleep 1; exit 3", false, "PlugY.exe stopped with an error 1 second after it started"},
        {"crash", "sleep 2; kill -ABRT $$", false, "PlugY.exe crashed 2 seconds after it started"},
        {"ended from a task manager", "sleep 1; kill -TERM $$", true, ""},
        {"interrupted", "sleep 1; kill -INT $$", true, ""},
        {"hung up", "sleep 1; kill -HUP $$", true, ""},
        // Its time is not compared: a loaded machine may start it late.
        {"killed", "sleep 1; kill -KILL $$", false,
         "PlugY.exe was closed by the system or another program some time after it started; the computer may have "
         "run short of memory, so close other programs if it keeps happening"},
        {"exit 0", "sleep 1; exit 0", true, ""},
        {"ends after the watch", "sleep 4; exit 1", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script writes its parent's pid first thing, so parent.txt exists before the 300 ms
        // reply.
        WriteAll(folder / "PlugY.exe", "#!/bin/sh\necho $PPID > parent.txt\n" + c.script + "\n");
        ::chmod((folder / "PlugY.exe").c_str(), 0755);
        const auto started = std::chrono::steady_clock::now();
        const json reply = Ask(R"({"id":1,"op":"runCommand","args":{"name":"PlugY","args":[]}})");
        ASSERT_EQ(reply["ok"], true) << reply.dump();
        // Under 900 ms: about the first part, well before any script ends.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
        // The token the page passes back to ask about the rest of the watch.
        ASSERT_TRUE(reply["value"]["watch"].is_string()) << reply.dump();
        // The started shell's parent is not the test process.
        EXPECT_NE(std::stol(ReadAll(folder / "parent.txt")), long(::getpid()));

        const json watched =
            AskJson({{"id", 2}, {"op", "watchCommand"}, {"args", {{"watch", reply["value"]["watch"]}}}});
        EXPECT_EQ(watched["ok"], c.ok) << watched.dump();
        const std::string error = watched.value("error", "");
        // For the killed case the seconds are masked to "some time after", since when it ends is
        // not compared.
        if (c.error.find("some time after") != std::string::npos)
            EXPECT_EQ(std::regex_replace(error, std::regex("[0-9]+ seconds? after"), "some time after"), c.error);
        else
            EXPECT_EQ(error, c.error);
        // "stopped" comes with a failure; a good end gives no code.
        EXPECT_EQ(watched.value("code", ""), c.ok ? "" : "stopped");
        // The 3-second whole watch plus slack: the answer comes by the watch's end at the latest.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3800));
        // Asked once; the token is gone after its answer.
        const json again = AskJson({{"id", 3}, {"op", "watchCommand"}, {"args", {{"watch", reply["value"]["watch"]}}}});
        // A second ask with the same token fails.
        EXPECT_EQ(again["ok"], false);
    }
}

TEST_F(StartingPlugY, ClosingTheLauncherDoesNotWaitForTheWatch) {
    // Closed during the first part of the watch, and during the rest of it.
    for (const auto first : {std::chrono::seconds(20), std::chrono::seconds(0)}) {
        SCOPED_TRACE(first.count());
        // A 20-second first part closes the launcher before runCommand replies; a zero one replies
        // at once, so the close falls while the watch runs.
        config.startWatch = {first, std::chrono::seconds(20)};
        WriteAll(folder / "PlugY.exe", "#!/bin/sh\nsleep 5\n");
        ::chmod((folder / "PlugY.exe").c_str(), 0755);
        // Shared, so both callbacks keep the promise alive whichever thread runs them and
        // whenever.
        auto watched = std::make_shared<std::promise<std::string>>();
        GetBridge().Handle(
            kPage, R"({"id":1,"op":"runCommand","args":{"name":"PlugY","args":[]}})",
            [this, watched](std::string text) {
                const json reply = json::parse(text);
                // A reply with no token, as when the launcher closes during the first part, asks
                // nothing further.
                if (!reply["value"].contains("watch")) return;
                GetBridge().Handle(
                    kPage,
                    json({{"id", 2}, {"op", "watchCommand"}, {"args", {{"watch", reply["value"]["watch"]}}}}).dump(),
                    [watched](std::string w) { watched->set_value(std::move(w)); });
            });
        // Time for the start and, with a zero first part, for the watchCommand to be asked before
        // the close.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto closing = std::chrono::steady_clock::now();
        bridge.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(2));
        if (first.count() == 0) {
            // wait_for with zero only looks: the pending watchCommand must already be answered by
            // the close.
            EXPECT_EQ(watched->get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
        }
    }
}

TEST_F(StartingPlugY, AWindowsStarterThatWineCannotRunIsReported) {
    // A stand-in Wine that fails as Wine does on a broken program: its message
    // on the standard output only.
    const auto bin = root / "bin";
    // bin goes before the rest of PATH so this wine is found first.
    std::filesystem::create_directory(bin);
    WriteAll(bin / "wine", "#!/bin/sh\necho \"wine: Bad EXE format for $1.\"\nexit 53\n");
    ::chmod((bin / "wine").c_str(), 0755);
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    // Starting with "MZ", it is taken for a Windows program and run through wine.
    WriteAll(folder / "PlugY.exe", "MZ\x90 not really a program");
    const json reply = Ask(R"({"id":1,"op":"runCommand","args":{"name":"PlugY","args":[]}})");
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(reply["ok"], false);
    // The early-error message gets a hint about Wine added.
    EXPECT_EQ(reply.value("error", ""),
              "PlugY.exe stopped with an error right after it started; it runs through Wine, so check that Wine can "
              "run Windows programs here (on Debian the wine32 package must be installed too)");
}

TEST(CommandLineFor, AWindowsProgramRunsThroughWineWhenThereIsOne) {
    const auto folder = MakeTempFolder();
    // The "MZ" start marks a Windows program.
    WriteAll(folder / "PlugY.exe", "MZ\x90\x00rest");
    auto noWine = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    auto wine = [](const std::string& name) -> std::optional<std::string> { return "/opt/bin/" + name; };

    auto without = CommandLineFor(folder / "PlugY.exe", noWine);
    ASSERT_TRUE(std::holds_alternative<std::string>(without));
    // With no Wine the result is a message for the player, not a command line.
    EXPECT_NE(std::get<std::string>(without).find("Wine is not installed"), std::string::npos);

    auto with = CommandLineFor(folder / "PlugY.exe", wine);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(with));
    // The command line is wine's path, then the program's full path.
    EXPECT_EQ(std::get<std::vector<std::string>>(with),
              (std::vector<std::string>{"/opt/bin/wine", (folder / "PlugY.exe").string()}));

    auto missing = CommandLineFor(folder / "Other.exe", wine);
    // A missing program gives a message even when Wine is there.
    EXPECT_TRUE(std::holds_alternative<std::string>(missing));
    std::filesystem::remove_all(folder);
}

// A start the system refuses is said in the player's words; the system's own
// words go to the output.
TEST(StartDetached, AStartTheSystemRefusesIsSaidInThePlayersWords) {
    const auto folder = MakeTempFolder();
    // The literal is split so the hex escape ends before "ELF", whose E and F would otherwise be
    // read as hex digits.
    WriteAll(folder / "not-a-program", std::string("\x7F"
                                                   "ELF\x01\x01 broken",
                                                   14));
    ::chmod((folder / "not-a-program").c_str(), 0755);
    // A script without its execute bit.
    WriteAll(folder / "not-executable", "#!/bin/sh\n");
    ::chmod((folder / "not-executable").c_str(), 0644);
    struct Case {
        const char* name;
        std::string program;
        std::string error, logged;
    };
    const std::vector<Case> cases = {
        {"exec format error", (folder / "not-a-program").string(),
         "is not a program this computer can run; put a working copy of PlugY.exe in the game folder",
         "Exec format error"},
        {"not executable", (folder / "not-executable").string(),
         "may not be run; check that it is marked as a program and that its folder allows running programs",
         "Permission denied"},
        {"gone", "/nonexistent/program",
         "could not be started; try again, and put a fresh copy of PlugY.exe in the game folder if it keeps "
         "happening",
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // An error comes back only when the start fails; a started program gives none.
        const auto error = StartDetached({c.program}, folder);
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(error.value_or(""), c.error);
        // The system's wording appears in the captured output.
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
    std::filesystem::remove_all(folder);
}

}   // namespace
}   // namespace mrvn::launcher::testing
