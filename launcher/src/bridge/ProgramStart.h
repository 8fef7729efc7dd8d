#pragma once
// Starting the game starter: found in the program's folder, run without
// arguments, watched for a while and left to run on its own. The program is
// never a child of the launcher: a short-lived middle process starts it and
// watches it, so that it is adopted by init once the watch is over.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "launcher/src/config/AppConfig.h"

namespace mrvn::launcher {

using FindInPath = std::function<std::optional<std::string>(const std::string&)>;

std::optional<std::string> FindProgramInPath(const std::string& name);

// The command line that runs `program`: a Windows program ("MZ" header) runs
// through Wine, anything else must be executable by itself. An error text
// when it cannot be run.
std::variant<std::vector<std::string>, std::string> CommandLineFor(const std::filesystem::path& program,
                                                                   const FindInPath& find = FindProgramInPath);

// The rest of a watch, after the start was reported.
class ProgramWatch {
public:
    // The middle process and the reading end of its report pipe.
    ProgramWatch(int middle, int report);
    ~ProgramWatch();   // stops watching at once; the program runs on
    ProgramWatch(const ProgramWatch&) = delete;
    ProgramWatch& operator=(const ProgramWatch&) = delete;

    // Waits for the end of the watch: a text for the player when the program
    // ended with an error, crashed or was killed (SIGKILL) within it (not
    // when it was asked to end from outside, by a task manager or the
    // session's end: SIGTERM, SIGINT, SIGHUP). Nothing when `cancel` turns
    // true (the watch is then stopped).
    std::optional<std::string> Wait(const std::atomic<bool>* cancel);

private:
    void Stop();
    int middle_;
    int report_;
};

struct StartResult {
    std::optional<std::string> error;      // the start failed
    std::unique_ptr<ProgramWatch> watch;   // set while the program is still watched
};

// Starts the command detached and watches it for `watch.first` (or until
// `cancel` turns true, when nothing is reported).
StartResult StartWatched(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
                         StartWatch watch, const std::atomic<bool>* cancel = nullptr);

// A start watched only for `watch`: the error of an end within it.
std::optional<std::string> StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
                                         std::chrono::milliseconds watch = std::chrono::milliseconds(0),
                                         const std::atomic<bool>* cancel = nullptr);

}   // namespace mrvn::launcher
