#pragma once
// One launcher per game folder: two would both update the folder, and their
// stores could interleave. The launcher holds an advisory lock on the folder
// itself for its whole life; the system lets it go when the process ends,
// however it ends, so no lock is ever left behind. Nothing is written to
// take it.

#include <filesystem>

namespace mrvn::launcher {

class FolderLock {
public:
    enum class State {
        Held,          // this launcher has the folder
        Busy,          // another launcher has it
        Unavailable,   // the system gives no lock here; the launcher runs without one
    };

    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}   // namespace mrvn::launcher
