// The end of the process on an error nothing can recover from.
#pragma once
#include <string>

namespace mrvn {

// Logs the text at critical level through the default logger (when there is
// one), shows it in a message box captioned "Riftframe" with the error icon,
// then terminates the process with exit code -1, running no exit-time handlers.
[[noreturn]] void FatalError(const char* text) noexcept;
[[noreturn]] void FatalError(const std::string& text) noexcept;

// The log and message-box part of FatalError, without the end of the process.
void ReportFatalError(const char* text) noexcept;

}   // namespace mrvn
