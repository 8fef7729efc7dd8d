#pragma once
// The launcher's configuration record: what the shell is told about the
// program, its window and what the page may reach.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mrvn::launcher {

struct WindowConfig {
    std::string label = "main";
    std::string page = "index.html";
    int width = 820;
    int height = 540;
    bool resizable = false;
    // Every other option keeps the shell's default.
    bool decorations = true;
    bool visible = true;
    bool focused = true;
    bool minimizable = true;
    bool maximizable = true;
    bool closable = true;
    bool centred = false;
    bool fullscreen = false;
    bool alwaysOnTop = false;
};

// Where the page's remote inputs live. The release location is a folder
// (its assets sit below it), the other two are files.
struct RemoteLocations {
    std::string release;
    std::string manifest;
    std::string links;
};

// A download that stays slower than this for the whole window fails: a server
// that trickles would otherwise keep the update running for days.
struct DownloadFloor {
    long bytesPerSecond = 10 * 1024;
    long seconds = 60;
};

// How long a started game is watched. An end with an error within `first`
// fails the start itself (Play waits that long); one later but within
// `whole` is reported afterwards (Wine may take a minute to give up on a
// broken program).
struct StartWatch {
    std::chrono::milliseconds first{5000};
    std::chrono::milliseconds whole{60000};
};

struct AppConfig {
    std::string productName = "MRVN Emberfall Launcher";
    std::string version = "1.1.2";
    std::string identifier = "mrvn-emberfall-launcher";
    std::vector<WindowConfig> windows{WindowConfig{}};
    std::vector<std::string> icons{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                   "icons/icon.ico"};
    // The one command the page may run, and the program it names in the
    // program's folder.
    std::string commandName = "PlugY";
    std::string commandProgram = "PlugY.exe";
    // The only files the page may write, directly in the program's folder:
    // its two settings files, the record of which league the stored archive
    // is for, and what an update stores. The starter, the launcher itself and
    // its remote configuration are never among them.
    std::vector<std::string> textFilesWritten{"Morvane.json", "mrvn-emberfall-launcher.json",
                                              "mrvn-emberfall-installed.json"};
    std::vector<std::string> downloadsStored{"mrvndata.mpq", "BH.dll", "mrvn-emberfall.json"};
    RemoteLocations remotes;
    // Why the remote configuration beside the program was not used, for the
    // page's notice line; empty when nothing went wrong.
    std::string remotesWarning;
    std::filesystem::path programDir;
    DownloadFloor downloadFloor;
    StartWatch startWatch;
};

// The name of the optional file beside the program that overrides the
// built-in remote locations.
inline constexpr const char* kRemotesFileName = "launcher-remotes.json";

// Shortens the download floor's window, in seconds (at most the default).
inline constexpr const char* kDownloadWindowVariable = "MRVN_LAUNCHER_SLOW_DOWNLOAD_SECONDS";

// Shortens the whole watch of a started game, in seconds (at most the
// default); the first part is then no longer than the whole.
inline constexpr const char* kStartWatchVariable = "MRVN_LAUNCHER_START_WATCH_SECONDS";

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Built-in locations, then the file beside the program, then the
// environment (MRVN_LAUNCHER_RELEASE_URL, _MANIFEST_URL, _LINKS_URL).
// A file that is present but unreadable, and a value in it or in the
// environment that is not a web address, are reported through `warning`
// (the value before it is kept).
RemoteLocations LoadRemoteLocations(const RemoteLocations& builtIn, const std::filesystem::path& programDir,
                                    const EnvLookup& env, std::string* warning = nullptr);

RemoteLocations BuiltInRemoteLocations();

// The warning of LoadRemoteLocations lands in `remotesWarning`.
AppConfig MakeAppConfig(const std::filesystem::path& programDir, const EnvLookup& env);

// The folder of the running program.
std::filesystem::path CurrentProgramDir();

}   // namespace mrvn::launcher
