#pragma once
// What the launcher tells: the player gets a short line through the page, the
// developer the details (system and transfer errors, paths) on the launcher's
// output.

#include <string>
#include <string_view>

namespace mrvn::launcher {

// One line on the launcher's standard error.
void LogDetail(std::string_view detail);

// Why nothing could be written in the game folder, for the player, from the
// system's error number.
std::string FolderWriteFailure(int error);

}   // namespace mrvn::launcher
