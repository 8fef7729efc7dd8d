#include "launcher/src/bridge/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "launcher/src/bridge/Report.h"

namespace mrvn::launcher {
namespace {

bool Present(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// Removes a file (never a folder); one that is not there is fine. Returns
// the system's error number, 0 when it is gone.
int RemoveFile(const std::filesystem::path& p) { return ::unlink(p.c_str()) == 0 || errno == ENOENT ? 0 : errno; }

// Creates an empty mark anew (nothing planted under its name is followed).
int CreateMark(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// The kept old file back in the place of its target. A keep that is still a
// second link of the target (cut short before the target was replaced)
// leaves the target as it is and goes.
int PutBack(const std::filesystem::path& kept, const std::filesystem::path& target) {
    if (::rename(kept.c_str(), target.c_str()) != 0) return errno;
    // Renaming a name onto another link of the same file does nothing.
    return Present(kept) ? RemoveFile(kept) : 0;
}

void LogFailure(const std::string& what, const std::filesystem::path& file, int error) {
    LogDetail(what + " " + file.string() + ": " + std::strerror(error));
}

}   // namespace

std::filesystem::path KeptName(const std::filesystem::path& folder, const std::string& name) {
    return folder / (".mrvn-kept." + name + ".part");
}

std::filesystem::path MissingName(const std::filesystem::path& folder, const std::string& name) {
    return folder / (".mrvn-none." + name + ".part");
}

std::filesystem::path StoredMarkName(const std::filesystem::path& folder) { return folder / ".mrvn-stored.part"; }

int StoreAll(const std::vector<Replacement>& plan, const std::vector<std::string>& names, const StoreProbe& probe) {
    std::error_code ec;
    auto removeBodies = [&] {
        for (const auto& r : plan) std::filesystem::remove(r.body, ec);
    };
    if (plan.empty()) return 0;
    // The marks of a store are named after its targets alone.
    static std::mutex storing;
    std::lock_guard lock(storing);
    const std::filesystem::path folder = plan.front().target.parent_path();
    if (StoreLeftovers(folder, names)) {
        LogDetail("an earlier update's kept files are still in " + folder.string() + "; nothing was stored");
        removeBodies();
        return kEarlierStoreLeft;
    }
    auto step = [&](StoreStep s, std::size_t i) {
        if (probe) probe(s, i);
    };

    enum class Old { Unknown, Kept, Missing };
    std::vector<Old> old(plan.size(), Old::Unknown);
    std::size_t begun = 0;   // targets touched, the failing one included
    int error = 0;
    for (; begun < plan.size(); ++begun) {
        const Replacement& r = plan[begun];
        const std::string name = r.target.filename().string();
        struct stat st {};
        if (::lstat(r.target.c_str(), &st) == 0) {
            // A folder in the way is not kept: the replace below fails on it.
            if (!S_ISDIR(st.st_mode)) {
                const auto kept = KeptName(folder, name);
                // A second link, so the target is never missing; on a file
                // system without them the old file moves aside.
                if (::linkat(AT_FDCWD, r.target.c_str(), AT_FDCWD, kept.c_str(), 0) != 0 &&
                    ::rename(r.target.c_str(), kept.c_str()) != 0) {
                    error = errno;
                    LogFailure("cannot keep the old", r.target, error);
                    break;
                }
                old[begun] = Old::Kept;
            }
        } else if (errno == ENOENT) {
            if ((error = CreateMark(MissingName(folder, name))) != 0) {
                LogFailure("cannot mark as new", r.target, error);
                break;
            }
            old[begun] = Old::Missing;
        }
        step(StoreStep::Kept, begun);
        if (::rename(r.body.c_str(), r.target.c_str()) != 0) {
            error = errno;
            LogFailure("cannot replace", r.target, error);
            ++begun;
            break;
        }
        step(StoreStep::Replaced, begun);
    }
    if (error == 0) {
        if ((error = CreateMark(StoredMarkName(folder))) != 0)
            LogFailure("cannot mark the store whole in", folder, error);
        else
            step(StoreStep::Whole, plan.size() - 1);
    }

    bool left = false;
    for (std::size_t i = 0; i < begun; ++i) {
        const Replacement& r = plan[i];
        const std::string name = r.target.filename().string();
        const auto kept = KeptName(folder, name), missing = MissingName(folder, name);
        int failed = 0;
        if (error == 0) {
            // Whole: the old files go.
            if (old[i] == Old::Kept && (failed = RemoveFile(kept)) != 0) LogFailure("cannot remove", kept, failed);
            if (old[i] == Old::Missing && (failed = RemoveFile(missing)) != 0)
                LogFailure("cannot remove", missing, failed);
        } else if (old[i] == Old::Kept) {
            // A keep that cannot be put back stays for the next start.
            if ((failed = PutBack(kept, r.target)) != 0)
                LogFailure("cannot put back the old file, kept as " + kept.string() + ", in the place of", r.target,
                           failed);
        } else if (old[i] == Old::Missing) {
            if ((failed = RemoveFile(r.target)) != 0)
                LogFailure("cannot remove the new", r.target, failed);
            else if ((failed = RemoveFile(missing)) != 0)
                LogFailure("cannot remove", missing, failed);
        }
        left = left || failed != 0;
    }
    if (error == 0 && !left) {
        if (const int failed = RemoveFile(StoredMarkName(folder)))
            LogFailure("cannot remove", StoredMarkName(folder), failed);
    }
    if (error != 0 && begun > 0)
        LogDetail(left ? "the store was not undone whole; the next start tries again"
                       : "the files replaced before it were put back");
    removeBodies();
    return error;
}

bool StoreLeftovers(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    if (Present(StoredMarkName(folder))) return true;
    for (const auto& name : names)
        if (Present(KeptName(folder, name)) || Present(MissingName(folder, name))) return true;
    return false;
}

bool PutBackInterruptedStore(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    const auto mark = StoredMarkName(folder);
    // Marked whole: the new files stay and the marks go. Otherwise the store
    // was cut short: every old file goes back.
    const bool whole = Present(mark);
    bool clean = true;
    auto remove = [&](const std::filesystem::path& file) {
        if (const int failed = RemoveFile(file)) {
            LogFailure("cannot remove", file, failed);
            clean = false;
            return false;
        }
        return true;
    };
    for (const auto& name : names) {
        const auto target = folder / name, kept = KeptName(folder, name), missing = MissingName(folder, name);
        if (whole) {
            remove(kept);
            remove(missing);
        } else if (Present(kept)) {
            if (const int failed = PutBack(kept, target)) {
                LogFailure("cannot put back the old file of an update that was cut short, kept as " + kept.string() +
                               ", in the place of",
                           target, failed);
                clean = false;
            } else {
                LogDetail("put back the old " + target.string() + " of an update that was cut short");
                remove(missing);
            }
        } else if (Present(missing)) {
            if (remove(target)) {
                LogDetail("removed the new " + target.string() + " of an update that was cut short");
                remove(missing);
            }
        }
    }
    if (whole && clean) remove(mark);
    return clean;
}

}   // namespace mrvn::launcher
