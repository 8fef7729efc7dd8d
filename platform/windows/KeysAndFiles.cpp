// Keyboard state and the file steps over Win32: the host opens the files,
// these read, write, close and replace them.
#include <windows.h>

#include "platform/OwnFiles.h"

namespace plat {

int16_t GetKeyState(int virtualKey) { return ::GetKeyState(virtualKey); }
int16_t GetAsyncKeyState(int virtualKey) { return ::GetAsyncKeyState(virtualKey); }

// On failure the count is forced to 0, so a caller never sees a partial or stale count; a
// successful read can still give fewer bytes than asked, and 0 at the end of the file.
bool ReadFileBytes(FileHandle file, void* buffer, uint32_t size, uint32_t* read) {
    DWORD count = 0;
    const bool ok = ::ReadFile(static_cast<HANDLE>(file), buffer, size, &count, nullptr) != FALSE;
    *read = ok ? count : 0;
    return ok;
}

bool WriteFileBytes(FileHandle file, const void* bytes, uint32_t size) {
    DWORD written = 0;
    // A short write counts as failure: asking for 100 bytes and getting 60 written returns false
    // even though the call itself succeeded.
    return ::WriteFile(static_cast<HANDLE>(file), bytes, size, &written, nullptr) != FALSE && written == size;
}

void CloseFileHandle(FileHandle file) { ::CloseHandle(static_cast<HANDLE>(file)); }

// The host's paths are ANSI, as its own file routine opens them.
bool ReplaceFileWith(const char* temporary, const char* target) {
    // MOVEFILE_REPLACE_EXISTING lets the target already exist, and MOVEFILE_WRITE_THROUGH makes
    // the call return only once the move has reached the disk.
    return ::MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool RemoveFile(const char* path) { return ::DeleteFileA(path) != FALSE; }

bool FlushFileBytes(FileHandle file) { return ::FlushFileBuffers(static_cast<HANDLE>(file)) != FALSE; }

FileHandle OpenOwnFile(const char* path, OwnFileMode mode, bool* missing) {
    if (missing != nullptr) *missing = false;
    // Each mode picks one access and one creation rule: kRead is read-only with OPEN_EXISTING
    // (fails when missing), kUpdate is read-write with OPEN_ALWAYS (creates it empty), kCreate is
    // write-only with CREATE_ALWAYS (empties an existing file).
    const DWORD access = mode == OwnFileMode::kRead     ? GENERIC_READ
                         : mode == OwnFileMode::kUpdate ? GENERIC_READ | GENERIC_WRITE
                                                        : GENERIC_WRITE;
    const DWORD creation = mode == OwnFileMode::kRead     ? OPEN_EXISTING
                           : mode == OwnFileMode::kUpdate ? OPEN_ALWAYS
                                                          : CREATE_ALWAYS;
    const HANDLE file = ::CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    // Read straight after the failing call, before any other call can replace the last error; only
    // file-not-found and path-not-found set `missing`, so a sharing violation or denied access
    // leaves it false.
    const DWORD error = ::GetLastError();
    if (missing != nullptr) *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return InvalidFile();
}

bool FileSizeOf(FileHandle file, uint64_t* size) {
    LARGE_INTEGER value{};
    if (::GetFileSizeEx(static_cast<HANDLE>(file), &value) == FALSE) return false;
    *size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool SeekFile(FileHandle file, uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(static_cast<HANDLE>(file), to, nullptr, FILE_BEGIN) != FALSE;
}

// SetEndOfFile cuts at the current position, so the seek must succeed first; the position is left
// at `size` afterwards.
bool TruncateFile(FileHandle file, uint64_t size) {
    return SeekFile(file, size) && ::SetEndOfFile(static_cast<HANDLE>(file)) != FALSE;
}

}   // namespace plat
