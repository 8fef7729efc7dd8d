// The steps of the checked code write, areas and module pinning over Win32.
#include <windows.h>

#include <cstring>

#include "platform/CodeWriteSteps.h"
#include "platform/Platform.h"

namespace plat {

namespace steps {

// A plain copy: the bytes are committed and open for writing. (The system's
// process-memory write is refused on the own process under some Wine builds.)
bool WriteOpenedBytes(void* destination, const void* source, size_t size) {
    std::memcpy(destination, source, size);
    return true;
}

void FlushInstructionCache(const void* address, size_t size) {
    ::FlushInstructionCache(GetCurrentProcess(), address, size);
}

}   // namespace steps

void* AllocateArea(size_t size) { return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }

void ReleaseArea(void* area) {
    if (area) VirtualFree(area, 0, MEM_RELEASE);
}

bool IsReadable(const void* address, size_t size) { return !IsBadReadPtr(address, size); }

bool PinModuleOf(const void* address) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              static_cast<LPCSTR>(address), &module) != 0;
}

}   // namespace plat
