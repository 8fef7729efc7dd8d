// The desktop's link opening on a real GTK window (under an Xvfb of the
// test's own), with the system's applications replaced by a folder that
// holds one stand-in browser, for https addresses only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "launcher/src/shell/GtkDesktop.h"
#include "tests/launcher/support/BridgeFixture.h"

extern char** environ;

namespace mrvn::launcher::testing {
namespace {

// Starts an Xvfb of its own and returns its display, or nothing; its
// messages go to `log`.
std::optional<std::string> StartXvfb(pid_t& pid, const std::filesystem::path& log) {
    // Xvfb writes its display number on its standard output.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const char* argv[] = {"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c;
    while (spawned == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (spawned != 0) pid = 0;
    if (number.empty()) return std::nullopt;
    return ":" + number;
}

class DesktopOnX : public ::testing::Test {
protected:
    void SetUp() override {
        home = MakeTempFolder();
        // GIO reads these once, at its first look-up: set before any.
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) ::setenv(name, (home / "data").c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) ::setenv(name, (home / "config").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::setenv("GIO_USE_VFS", "local", 1);
        std::filesystem::create_directories(home / "data/applications");
        std::filesystem::create_directories(home / "config");
        WriteAll(home / "browser.sh", "#!/bin/sh\necho \"$1\" >> \"" + (home / "opened").string() + "\"\n");
        ::chmod((home / "browser.sh").c_str(), 0755);
        WriteAll(home / "data/applications/stand-in-browser.desktop",
                 "[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=" + (home / "browser.sh").string() +
                     " %u\nMimeType=x-scheme-handler/https;\n");
        WriteAll(home / "config/mimeapps.list",
                 "[Default Applications]\nx-scheme-handler/https=stand-in-browser.desktop\n");

        // A display of its own; Xvfb seldom fails to start on a busy machine,
        // so it is tried a few times.
        std::optional<std::string> display;
        for (int attempt = 0; attempt < 3 && !display; ++attempt) {
            display = StartXvfb(xvfb, home / "xvfb.log");
            if (!display) StopXvfb();
        }
        ASSERT_TRUE(display) << "Xvfb did not start (scripts/setup.sh installs it): " << ReadAll(home / "xvfb.log");
        ::setenv("DISPLAY", display->c_str(), 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no GTK on " << *display;
    }

    void TearDown() override {
        StopXvfb();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    void StopXvfb() {
        if (xvfb > 0) {
            ::kill(xvfb, SIGTERM);
            ::waitpid(xvfb, nullptr, 0);
        }
        xvfb = 0;
    }

    std::filesystem::path home;
    pid_t xvfb = 0;
};

TEST_F(DesktopOnX, ALinkWithoutAnApplicationForItsSchemeIsAFailureEvenWithAParentWindow) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    while (gtk_events_pending()) gtk_main_iteration();
    GtkDesktop desktop(GTK_WINDOW(window));

    // Nothing opens http addresses here.
    const auto failure = desktop.OpenInBrowser("http://wiki.test/start");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "no application is set to open http addresses");

    // The stand-in browser opens https ones.
    EXPECT_EQ(desktop.OpenInBrowser("https://wiki.test/start"), std::nullopt);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(home / "opened") && std::chrono::steady_clock::now() < end) {
        while (gtk_events_pending()) gtk_main_iteration();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadAll(home / "opened"), "https://wiki.test/start\n");
    gtk_widget_destroy(window);
}

}   // namespace
}   // namespace mrvn::launcher::testing
