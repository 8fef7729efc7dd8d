#pragma once
// What the launcher tells: the player gets a short line through the page, the
// developer the details (system and transfer errors, paths) on the launcher's
// output.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mrvn::launcher {

// One line on the launcher's standard error.
void LogDetail(std::string_view detail);

// Why nothing could be written in the game folder, for the player, from the
// system's error number.
std::string FolderWriteFailure(int error);

// When a folder stands where the launcher keeps the file `target`, the
// player's words for that; nothing otherwise.
std::optional<std::string> FolderInTheWay(const std::filesystem::path& target);

// What the page is told when a request failed in a way nothing foresaw; the
// details go to the output.
inline constexpr const char* kUnexpectedFailure =
    "the launcher ran into a problem it did not expect; try again, and if it happens again, please tell the pack's "
    "makers";

}   // namespace mrvn::launcher
