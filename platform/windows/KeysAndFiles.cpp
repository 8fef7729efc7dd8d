// Keyboard state and the file steps over Win32: the host opens the files,
// these read, write, close and replace them.
#include <windows.h>

#include "platform/Platform.h"

namespace plat {

int16_t GetKeyState(int virtualKey) { return ::GetKeyState(virtualKey); }
int16_t GetAsyncKeyState(int virtualKey) { return ::GetAsyncKeyState(virtualKey); }

bool ReadFileBytes(FileHandle file, void* buffer, uint32_t size, uint32_t* read) {
    DWORD count = 0;
    const bool ok = ::ReadFile(static_cast<HANDLE>(file), buffer, size, &count, nullptr) != FALSE;
    *read = ok ? count : 0;
    return ok;
}

bool WriteFileBytes(FileHandle file, const void* bytes, uint32_t size) {
    DWORD written = 0;
    return ::WriteFile(static_cast<HANDLE>(file), bytes, size, &written, nullptr) != FALSE && written == size;
}

void CloseFileHandle(FileHandle file) { ::CloseHandle(static_cast<HANDLE>(file)); }

// The host's paths are ANSI, as its own file routine opens them.
bool ReplaceFileWith(const char* temporary, const char* target) {
    return ::MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool RemoveFile(const char* path) { return ::DeleteFileA(path) != FALSE; }

}   // namespace plat
