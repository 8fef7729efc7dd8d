// The seam's keyboard state and file steps over the simulated host: key
// states are what the test set; files are real files, opened by OpenFile.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/Platform.h"
#include "simhost/SimState.h"

namespace {
using namespace sim::detail;

int16_t KeyStateIn(const std::array<int16_t, kKeyStateCount>& states, int virtualKey) {
    std::lock_guard guard(S().lock);
    return virtualKey >= 0 && virtualKey < kKeyStateCount ? states[static_cast<size_t>(virtualKey)] : 0;
}

// -1 for a handle that is not open.
int DescriptorOf(plat::FileHandle file) {
    auto it = S().openFiles.find(reinterpret_cast<uintptr_t>(file));
    return it == S().openFiles.end() ? -1 : it->second;
}

}   // namespace

namespace plat {

int16_t GetKeyState(int virtualKey) { return KeyStateIn(S().keyStates, virtualKey); }
int16_t GetAsyncKeyState(int virtualKey) { return KeyStateIn(S().asyncKeyStates, virtualKey); }

bool ReadFileBytes(FileHandle file, void* buffer, uint32_t size, uint32_t* read) {
    std::lock_guard guard(S().lock);
    *read = 0;
    const int fd = DescriptorOf(file);
    if (fd < 0) return false;
    uint32_t done = 0;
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
    std::lock_guard guard(S().lock);
    S().journal.push_back("WriteFile " + std::to_string(size));
    const int fd = DescriptorOf(file);
    if (fd < 0) return false;
    if (S().failFileWrites > 0) {
        --S().failFileWrites;
        return false;
    }
    uint32_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

void CloseFileHandle(FileHandle file) {
    std::lock_guard guard(S().lock);
    S().journal.push_back("CloseFile");
    auto it = S().openFiles.find(reinterpret_cast<uintptr_t>(file));
    if (it == S().openFiles.end()) return;
    ::close(it->second);
    S().openFiles.erase(it);
}

bool ReplaceFileWith(const char* temporary, const char* target) {
    std::lock_guard guard(S().lock);
    S().journal.push_back(std::string("ReplaceFile ") + temporary + " " + target);
    if (S().failFileReplaces > 0) {
        --S().failFileReplaces;
        return false;
    }
    return std::rename(sim::LocalPath(temporary).c_str(), sim::LocalPath(target).c_str()) == 0;
}

bool RemoveFile(const char* path) {
    std::lock_guard guard(S().lock);
    S().journal.push_back(std::string("RemoveFile ") + path);
    return ::unlink(sim::LocalPath(path).c_str()) == 0;
}

}   // namespace plat

namespace sim {
using namespace detail;

void SetKeyState(int virtualKey, int16_t state) {
    std::lock_guard guard(S().lock);
    if (virtualKey >= 0 && virtualKey < kKeyStateCount) S().keyStates[static_cast<size_t>(virtualKey)] = state;
}

void SetAsyncKeyState(int virtualKey, int16_t state) {
    std::lock_guard guard(S().lock);
    if (virtualKey >= 0 && virtualKey < kKeyStateCount) S().asyncKeyStates[static_cast<size_t>(virtualKey)] = state;
}

std::string LocalPath(std::string windowsPath) {
    std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
    return windowsPath;
}

void* OpenFile(const std::string& path, uint32_t access, uint32_t creation) {
    std::lock_guard guard(S().lock);
    S().journal.push_back("OpenFile " + path);
    const bool reads = (access & kGenericRead) != 0, writes = (access & kGenericWrite) != 0;
    int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
        case kCreateNew: flags |= O_CREAT | O_EXCL; break;
        case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case kOpenExisting: break;
        case kOpenAlways: flags |= O_CREAT; break;
        case kTruncateExisting: flags |= O_TRUNC; break;
        default: return plat::InvalidFile();
    }
    const int fd = ::open(LocalPath(path).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return plat::InvalidFile();
    const uintptr_t handle = S().nextFileHandle;
    S().nextFileHandle += 4;
    S().openFiles[handle] = fd;
    return reinterpret_cast<void*>(handle);
}

size_t OpenFileCount() {
    std::lock_guard guard(S().lock);
    return S().openFiles.size();
}

void FailFileWrites(int count) {
    std::lock_guard guard(S().lock);
    S().failFileWrites = count;
}

void FailFileReplaces(int count) {
    std::lock_guard guard(S().lock);
    S().failFileReplaces = count;
}

namespace detail {
void CloseAllFiles() {
    for (const auto& [handle, fd] : S().openFiles) ::close(fd);
    S().openFiles.clear();
}
}   // namespace detail

}   // namespace sim
