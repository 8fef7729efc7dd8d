#pragma once
// The native window: a GTK window hosting a WebKit web view that shows the
// embedded page and carries the page's bridge requests.

#include "launcher/src/config/AppConfig.h"

namespace mrvn::launcher {

// Runs the launcher until its window closes. Returns the process exit code:
// 0 when the window was closed, non-zero when the shell could not start or
// failed (after telling the user).
int RunShell(const AppConfig& config, int argc, char** argv);

// Tells that another launcher has the folder, on screen when the display
// works and on the standard error stream always; returns the exit code.
int TellFolderTaken(const AppConfig& config, int argc, char** argv);

// Ends the program with a message: on screen when the display works, on the
// standard error stream always.
[[noreturn]] void FatalError(const std::string& text);

}   // namespace mrvn::launcher
