/*
 * Turns failures into short sentences for the player and writes the developer's details, one line
 * each, to standard error. The player's sentences carry at most a file name, never a path or a
 * system error number.
 */
#include "launcher/src/bridge/Report.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace mrvn::launcher {

void LogDetail(std::string_view detail) {
    // The precision argument bounds the print, since a string_view need not end in a null
    // character.
    std::fprintf(stderr, "mrvn-emberfall-launcher: %.*s\n", int(detail.size()), detail.data());
}

std::string FolderWriteFailure(int error) {
    // EACCES, EPERM and EROFS share the read-only sentence, and ENOSPC and EDQUOT share the
    // full-disk one; any other number, ENOENT say, gets the general sentence.
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return "the game folder is read-only for you, so the launcher cannot store files in it; allow writing "
                   "to the folder, or install the game in a folder of your own";
        case ENOSPC:
        case EDQUOT: return "the disk is full; make some room on it and try again";
        default:
            return "the launcher cannot store files in the game folder; check that the folder is there and can be "
                   "written to";
    }
}

std::optional<std::string> FolderInTheWay(const std::filesystem::path& target) {
    std::error_code ec;
    // symlink_status looks at a link itself, so a link to a folder is not a folder here; a status
    // that cannot be read is no directory either, and nothing is returned.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(target, ec))) return std::nullopt;
    const std::string name = target.filename().string();
    return "a folder named " + name + " is in the game folder where the launcher keeps its file " + name +
           "; move or rename that folder, then try again";
}

}   // namespace mrvn::launcher
