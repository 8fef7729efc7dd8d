// Process memory, areas and module pinning over Win32.
#include <windows.h>

#include "platform/Platform.h"

namespace plat {

ProcessHandle CurrentProcess() { return GetCurrentProcess(); }

bool WriteProcessBytes(ProcessHandle process, void* destination, const void* source, size_t size) {
    SIZE_T written = 0;
    return WriteProcessMemory(static_cast<HANDLE>(process), destination, source, size, &written) &&
           written == size;
}

void* AllocateArea(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void ReleaseArea(void* area) {
    if (area) VirtualFree(area, 0, MEM_RELEASE);
}

bool IsReadable(const void* address, size_t size) { return !IsBadReadPtr(address, size); }

bool PinModuleOf(const void* address) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              static_cast<LPCSTR>(address), &module) != 0;
}

}  // namespace plat
