#include "launcher/src/bridge/Report.h"

#include <cerrno>
#include <cstdio>

namespace mrvn::launcher {

void LogDetail(std::string_view detail) {
    std::fprintf(stderr, "mrvn-emberfall-launcher: %.*s\n", int(detail.size()), detail.data());
}

std::string FolderWriteFailure(int error) {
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

}   // namespace mrvn::launcher
