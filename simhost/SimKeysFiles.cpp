// The seam's keyboard state and file steps over the simulated host: key
// states are what the test set; files are real files, opened by OpenFile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/OwnFiles.h"
#include "simhost/SimFileFaults.h"
#include "simhost/SimState.h"

namespace {
using namespace sim::detail;

// Keys outside 0..kKeyStateCount-1 read 0 without touching the table; the read happens under the
// same lock the setters take.
int16_t KeyStateIn(const std::array<int16_t, kKeyStateCount>& states, int virtualKey) {
    std::lock_guard guard(S().lock);
    return virtualKey >= 0 && virtualKey < kKeyStateCount ? states[static_cast<size_t>(virtualKey)] : 0;
}

// -1 for a handle that is not open.
int DescriptorOf(plat::FileHandle file) {
    // Takes no lock: every caller already holds S().lock. A handle is the key OpenFile stored,
    // mapped to its real descriptor.
    auto it = S().openFiles.find(reinterpret_cast<uintptr_t>(file));
    return it == S().openFiles.end() ? -1 : it->second;
}

}   // namespace

// Each file step runs as the system: what it allocates for its journal is not
// charged to own code by the tests' allocation counter.
namespace plat {

int16_t GetKeyState(int virtualKey) { return KeyStateIn(S().keyStates, virtualKey); }
int16_t GetAsyncKeyState(int virtualKey) { return KeyStateIn(S().asyncKeyStates, virtualKey); }

bool ReadFileBytes(FileHandle file, void* buffer, uint32_t size, uint32_t* read) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    *read = 0;
    const int fd = DescriptorOf(file);
    // An unknown handle fails without a journal line and without spending an injected read
    // failure.
    if (fd < 0) return false;
    if (S().failFileReads > 0) {
        --S().failFileReads;
        S().journal.push_back("ReadFile failed");
        return false;
    }
    uint32_t done = 0;
    // Reads until the buffer is full or the file ends, retrying on EINTR. A short file ends with
    // success: a 10-byte file read into 16 bytes sets *read to 10. A real error returns false with
    // *read still 0.
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    *read = done;
    return true;
}

bool WriteFileBytes(FileHandle file, const void* bytes, uint32_t size) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    // Journaled before the handle check, so a write to an unknown handle still leaves its line.
    S().journal.push_back("WriteFile " + std::to_string(size));
    const int fd = DescriptorOf(file);
    if (fd < 0) return false;
    uint32_t wanted = size;
    bool fails = false;
    // An injected failure writes only the kept prefix, then reports failure: size 100 with 30 kept
    // writes 30 bytes. FailFileWrites keeps 0, so it writes nothing.
    if (S().failFileWrites > 0) {
        --S().failFileWrites;
        wanted = std::min(size, S().failedWriteKeeps);
        fails = true;
    }
    uint32_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, which keeps the loop from spinning.
        if (n <= 0) return false;
        done += static_cast<uint32_t>(n);
    }
    return !fails;
}

void CloseFileHandle(FileHandle file) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    // Journaled even for an unknown handle, so closing one twice only adds a second line.
    S().journal.push_back("CloseFile");
    auto it = S().openFiles.find(reinterpret_cast<uintptr_t>(file));
    if (it == S().openFiles.end()) return;
    ::close(it->second);
    S().openFiles.erase(it);
}

bool ReplaceFileWith(const char* temporary, const char* target) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    S().journal.push_back(std::string("ReplaceFile ") + temporary + " " + target);
    // An injected failure returns before rename, so both files stay as they were.
    if (S().failFileReplaces > 0) {
        --S().failFileReplaces;
        return false;
    }
    // rename puts the temporary in the target's place, replacing a target that exists.
    return std::rename(sim::LocalPath(temporary).c_str(), sim::LocalPath(target).c_str()) == 0;
}

bool RemoveFile(const char* path) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    S().journal.push_back(std::string("RemoveFile ") + path);
    return ::unlink(sim::LocalPath(path).c_str()) == 0;
}

bool FlushFileBytes(FileHandle file) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    S().journal.push_back("FlushFile");
    const int fd = DescriptorOf(file);
    if (fd < 0) return false;
    // Injected flush failures are spent only on open handles.
    if (S().failFileFlushes > 0) {
        --S().failFileFlushes;
        return false;
    }
    return ::fsync(fd) == 0;
}

FileHandle OpenOwnFile(const char* path, OwnFileMode mode, bool* missing) {
    const sim::HostCodeScope system;
    if (missing != nullptr) *missing = false;
    const std::string local = sim::LocalPath(path);
    {
        // The lock covers only the fault check and is released before sim::OpenFile, which takes
        // the same non-recursive mutex itself.
        std::lock_guard guard(S().lock);
        auto failing = S().failOpens.find(local);
        // An injected open failure leaves *missing false, so the caller sees a held file rather
        // than a missing one.
        if (failing != S().failOpens.end() && failing->second > 0) {
            --failing->second;
            S().journal.push_back("OpenFile " + std::string(path) + " (shared away)");
            return InvalidFile();
        }
    }
    // kRead opens an existing file for reading. kUpdate opens or creates it for reading and
    // writing. Any other mode creates or truncates it for writing.
    const uint32_t creation = mode == OwnFileMode::kRead     ? sim::kOpenExisting
                              : mode == OwnFileMode::kUpdate ? sim::kOpenAlways
                                                             : sim::kCreateAlways;
    const uint32_t access = mode == OwnFileMode::kRead     ? sim::kGenericRead
                            : mode == OwnFileMode::kUpdate ? sim::kGenericRead | sim::kGenericWrite
                                                           : sim::kGenericWrite;
    void* file = sim::OpenFile(path, access, creation);
    // Missing is judged from the failed open's errno: either no such file, or a path part that is
    // not a folder.
    if (file == InvalidFile() && missing != nullptr) *missing = errno == ENOENT || errno == ENOTDIR;
    return file;
}

bool FileSizeOf(FileHandle file, uint64_t* size) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    const int fd = DescriptorOf(file);
    struct stat info {};
    // On failure *size is left unchanged.
    if (fd < 0 || ::fstat(fd, &info) != 0) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool SeekFile(FileHandle file, uint64_t offset) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    const int fd = DescriptorOf(file);
    // Success needs lseek to land exactly on the requested offset.
    return fd >= 0 && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool TruncateFile(FileHandle file, uint64_t size) {
    const sim::HostCodeScope system;
    std::lock_guard guard(S().lock);
    S().journal.push_back("TruncateFile " + std::to_string(size));
    const int fd = DescriptorOf(file);
    return fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

}   // namespace plat

namespace sim {
using namespace detail;

// A key out of range is ignored without a sign.
void SetKeyState(int virtualKey, int16_t state) {
    std::lock_guard guard(S().lock);
    if (virtualKey >= 0 && virtualKey < kKeyStateCount) S().keyStates[static_cast<size_t>(virtualKey)] = state;
}

void SetAsyncKeyState(int virtualKey, int16_t state) {
    std::lock_guard guard(S().lock);
    if (virtualKey >= 0 && virtualKey < kKeyStateCount) S().asyncKeyStates[static_cast<size_t>(virtualKey)] = state;
}

// Only separators change: "save\\game.ini" becomes "save/game.ini".
std::string LocalPath(std::string windowsPath) {
    std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
    return windowsPath;
}

void* OpenFile(const std::string& path, uint32_t access, uint32_t creation) {
    std::lock_guard guard(S().lock);
    S().journal.push_back("OpenFile " + path);
    const bool reads = (access & kGenericRead) != 0, writes = (access & kGenericWrite) != 0;
    // A request with neither access bit opens read-only.
    int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    // Creation values follow CreateFileA's: kCreateNew fails if the file exists, kOpenAlways
    // creates it when absent, and kTruncateExisting needs it present. An unknown value opens
    // nothing.
    switch (creation) {
        case kCreateNew: flags |= O_CREAT | O_EXCL; break;
        case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case kOpenExisting: break;
        case kOpenAlways: flags |= O_CREAT; break;
        case kTruncateExisting: flags |= O_TRUNC; break;
        default: return plat::InvalidFile();
    }
    // New files get mode 0644; O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(LocalPath(path).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return plat::InvalidFile();
    // Each open takes the counter's value and moves it on by 4, so a closed handle is not found
    // again while the counter keeps counting.
    const uintptr_t handle = S().nextFileHandle;
    S().nextFileHandle += 4;
    S().openFiles[handle] = fd;
    return reinterpret_cast<void*>(handle);
}

size_t OpenFileCount() {
    std::lock_guard guard(S().lock);
    return S().openFiles.size();
}

void FailFileWrites(int count) { FailFileWritesKeeping(count, 0); }

// A new call replaces any pending count, and the one kept size applies to all of the next count
// writes.
void FailFileWritesKeeping(int count, uint32_t kept) {
    std::lock_guard guard(S().lock);
    S().failFileWrites = count;
    S().failedWriteKeeps = kept;
}

void FailFileFlushes(int count) {
    std::lock_guard guard(S().lock);
    S().failFileFlushes = count;
}

void FailFileReads(int count) {
    std::lock_guard guard(S().lock);
    S().failFileReads = count;
}

// Keyed by the local path, so backslash and slash spellings of one path share an entry; a new
// count replaces the old one.
void FailFileOpens(const std::string& path, int count) {
    std::lock_guard guard(S().lock);
    S().failOpens[LocalPath(path)] = count;
}

void FailFileReplaces(int count) {
    std::lock_guard guard(S().lock);
    S().failFileReplaces = count;
}

namespace detail {
// Takes no lock of its own; every descriptor still open is closed and its handle forgotten.
void CloseAllFiles() {
    for (const auto& [handle, fd] : S().openFiles) ::close(fd);
    S().openFiles.clear();
}
}   // namespace detail

}   // namespace sim
