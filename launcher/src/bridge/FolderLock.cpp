/*
 * Takes an exclusive, non-blocking flock on the folder's own descriptor and keeps that descriptor
 * open for the object's life, since closing it would release the lock. If another holder has it,
 * the state is Busy; on any other failure it stays Unavailable and the descriptor is closed.
 */
#include "launcher/src/bridge/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "launcher/src/bridge/Report.h"

namespace mrvn::launcher {

FolderLock::FolderLock(const std::filesystem::path& folder) {
    // Close-on-exec: a lock inherited by the game would outlive the launcher.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        LogDetail("cannot open " + folder.string() + " to lock it: " + std::strerror(errno));
        return;
    }
    int result;
    // Retries only when a signal interrupts the call; LOCK_NB makes a held lock fail at once
    // instead of waiting.
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        state_ = State::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        state_ = State::Busy;
    } else {
        LogDetail("cannot lock " + folder.string() + ": " + std::strerror(errno) +
                  "; a second launcher in this folder would not be noticed");
    }
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}   // namespace mrvn::launcher
