// The steps of the checked code write, areas and module pinning over Win32.
#include <windows.h>

#include <algorithm>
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

size_t LikePages(const void* page, size_t limit) {
    constexpr size_t kPage = CodeWriteRun::kPageSize;
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(page, &region, sizeof region) != sizeof region || region.State != MEM_COMMIT) return kPage;
    // The region begins at the page's own start: a query answers from there.
    const size_t bytes =
        region.RegionSize - (static_cast<const uint8_t*>(page) - static_cast<uint8_t*>(region.BaseAddress));
    return std::max(kPage, std::min(bytes, limit) & ~(kPage - 1));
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
