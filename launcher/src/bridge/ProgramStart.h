#pragma once
// Starting the game starter: found in the program's folder, run without
// arguments, watched for a moment and then left to run on its own.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mrvn::launcher {

using FindInPath = std::function<std::optional<std::string>(const std::string&)>;

std::optional<std::string> FindProgramInPath(const std::string& name);

// The command line that runs `program`: a Windows program ("MZ" header) runs
// through Wine, anything else must be executable by itself. An error text
// when it cannot be run.
std::variant<std::vector<std::string>, std::string> CommandLineFor(const std::filesystem::path& program,
                                                                   const FindInPath& find = FindProgramInPath);

// Starts the command detached (the launcher neither waits for its end nor
// reaps it). Returns an error text when it could not be started, or when it
// ended with an error or a signal within `watch` of its start (a Windows
// program that Wine cannot run ends so, with its message on its own output).
// When `cancel` turns true the watch is left early and nothing is reported.
std::optional<std::string> StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& workingDir,
                                         std::chrono::milliseconds watch = std::chrono::milliseconds(0),
                                         const std::atomic<bool>* cancel = nullptr);

}   // namespace mrvn::launcher
