// One launcher per game folder: a second one says so and ends, touching no
// file of the folder; the lock goes with the process that held it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "launcher/src/bridge/FileStore.h"
#include "launcher/src/bridge/FolderLock.h"
#include "tests/launcher/support/BridgeFixture.h"

namespace mrvn::launcher::testing {
namespace {

using State = FolderLock::State;

TEST(FolderLock, OneHolderAtATimeAndTheLockEndsWithItsProcess) {
    const auto folder = MakeTempFolder();
    {
        const FolderLock first(folder);
        EXPECT_EQ(first.state(), State::Held);
        EXPECT_EQ(FolderLock(folder).state(), State::Busy);
        // Another folder is another lock.
        std::filesystem::create_directory(folder / "other");
        EXPECT_EQ(FolderLock(folder / "other").state(), State::Held);
    }
    EXPECT_EQ(FolderLock(folder).state(), State::Held);

    // A holder killed outright leaves no lock behind.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const FolderLock held(folder);
        (void)!::write(ready[1], held.state() == State::Held ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    EXPECT_EQ(FolderLock(folder).state(), State::Busy);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(FolderLock(folder).state(), State::Held);
    ::close(ready[0]);
    ::close(ready[1]);
    // No file was made for it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::filesystem::remove_all(folder);
}

// Each entry's name, bytes and times.
std::map<std::string, std::tuple<std::string, long, long>> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::tuple<std::string, long, long>> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        files[e.path().filename().string()] = {ReadAll(e.path()), st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000L,
                                               st.st_ctim.tv_nsec + st.st_ctim.tv_sec * 1000000000L};
    }
    return files;
}

// Runs the launcher copied into `folder` with no display, so that it never
// gets as far as a window; its output and exit code.
std::pair<std::string, int> RunLauncherIn(const std::filesystem::path& folder) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY '" + (folder / "mrvn-emberfall-launcher").string() + "' 2>&1 </dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {"cannot run", -1};
    std::string text;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    const int status = ::pclose(out);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The program itself: a second launcher in a folder a first one holds says
// why it ends and leaves every file as it was, though the folder holds an
// update cut short and a dead launcher's download (which a first launcher
// would put back and remove).
TEST(FolderLock, ASecondLauncherInTheFolderSaysSoAndTouchesNothing) {
    const auto folder = MakeTempFolder();
    std::filesystem::copy_file(MRVN_LAUNCHER_PROGRAM, folder / "mrvn-emberfall-launcher");
    WriteAll(folder / "mrvndata.mpq", "new archive");
    WriteAll(KeptName(folder, "mrvndata.mpq"), "old archive");
    WriteAll(folder / ".mrvn-download-4000000000-1.part", "half a plug-in");
    WriteAll(folder / "mrvn-emberfall.json", R"({"version":"7.1"})");
    const auto before = Snapshot(folder);
    {
        const FolderLock first(folder);
        ASSERT_EQ(first.state(), State::Held);
        const auto [output, code] = RunLauncherIn(folder);
        EXPECT_EQ(code, 0) << output;
        EXPECT_NE(output.find("The launcher is already open for this game folder. Use the window that is open (it "
                              "may be behind other windows): one launcher at a time looks after the game's files."),
                  std::string::npos)
            << output;
        EXPECT_EQ(Snapshot(folder), before);
    }
    // Without the first one it gets past the lock (and, with no display,
    // no further).
    const auto [output, code] = RunLauncherIn(folder);
    EXPECT_NE(code, 0);
    EXPECT_NE(output.find("cannot open a window"), std::string::npos) << output;
    EXPECT_EQ(output.find("already open"), std::string::npos) << output;
    std::filesystem::remove_all(folder);
}

}   // namespace
}   // namespace mrvn::launcher::testing
