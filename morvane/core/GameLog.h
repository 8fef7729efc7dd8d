// The game log: a rotating file under the current folder that becomes the
// process's default spdlog logger, so that a fatal start-up error is recorded
// before the process ends.
#pragma once
#include <cstddef>

namespace mrvn {

inline constexpr const char* kGameLogName = "mrvn_file_logger";
inline constexpr const char* kGameLogPath = "mrvnlogs/mrvn_game.log";
inline constexpr std::size_t kGameLogMaxBytes = 5242880;   // 0x500000
inline constexpr std::size_t kGameLogRotatedFiles = 3;
inline constexpr const char* kGameLogPattern = "[%Y-%m-%d %X.%e%z][client][%l]%v";
inline constexpr std::size_t kGameLogBacktrace = 32;

// Creates the logger once per process; a second call changes nothing. A failure
// is printed to standard output and the game runs on without the file.
// Never throws: it runs from the loader's process-attach.
void SetUpLogger();

}   // namespace mrvn
