// The seam's file steps that the settings file uses, over POSIX, for the
// fuzz targets that build the settings readers without the simulated host.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/OwnFiles.h"

namespace plat {
namespace {
FileHandle ToHandle(int fd) { return reinterpret_cast<FileHandle>(static_cast<intptr_t>(fd) + 1); }
int ToDescriptor(FileHandle file) { return static_cast<int>(reinterpret_cast<intptr_t>(file)) - 1; }
}   // namespace

FileHandle OpenOwnFile(const char* path, OwnFileMode mode, bool* missing) {
    const int flags = mode == OwnFileMode::kRead     ? O_RDONLY
                      : mode == OwnFileMode::kUpdate ? O_RDWR | O_CREAT
                                                     : O_WRONLY | O_CREAT | O_TRUNC;
    const int fd = ::open(path, flags | O_CLOEXEC, 0644);
    if (missing != nullptr) *missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
    return fd < 0 ? InvalidFile() : ToHandle(fd);
}

bool ReadFileBytes(FileHandle file, void* buffer, uint32_t size, uint32_t* read) {
    const ssize_t n = ::read(ToDescriptor(file), buffer, size);
    *read = n > 0 ? static_cast<uint32_t>(n) : 0;
    return n >= 0;
}

bool WriteFileBytes(FileHandle file, const void* bytes, uint32_t size) {
    return ::write(ToDescriptor(file), bytes, size) == static_cast<ssize_t>(size);
}

// The runs' files are scratch: a flush to the disk would only slow every run.
bool FlushFileBytes(FileHandle) { return true; }
void CloseFileHandle(FileHandle file) { ::close(ToDescriptor(file)); }
bool ReplaceFileWith(const char* temporary, const char* target) { return std::rename(temporary, target) == 0; }
bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

}   // namespace plat
