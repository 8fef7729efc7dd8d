#include "loader/CodePatch.h"

#include <cstring>

#include "loader/HostSites.h"
#include "platform/Platform.h"

namespace loader {
namespace {

// Runs `write` with [start, start+size) open for writing, then puts the old
// protection back. A change that fails leaves the bytes untouched.
template <typename Write>
bool WithWritableCode(void* start, size_t size, Write write) {
    uint32_t old = 0;
    if (!plat::ChangeProtection(start, size, plat::kPageExecuteReadWrite, &old)) return false;
    write();
    uint32_t ignored = 0;
    plat::ChangeProtection(start, size, old, &ignored);
    return true;
}

}  // namespace

uintptr_t CallTarget(const uint8_t* site) {
    int32_t displacement;
    std::memcpy(&displacement, site + 1, sizeof displacement);
    return reinterpret_cast<uintptr_t>(site) + kCallLength + static_cast<uintptr_t>(displacement);
}

bool PatchCall(uint8_t* site, const void* target, uintptr_t* previous) {
    uint8_t call[kCallLength];
    call[0] = kCallOpcode;
    const uint32_t displacement =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target) - (reinterpret_cast<uintptr_t>(site) + kCallLength));
    std::memcpy(call + 1, &displacement, sizeof displacement);
    return WithWritableCode(site, kCallLength, [&] {
        if (previous) *previous = CallTarget(site);
        plat::WriteMemory(site, call, sizeof call);
    });
}

bool FillCode(uint8_t* start, size_t size, uint8_t value) {
    return WithWritableCode(start, size, [&] {
        for (size_t i = 0; i < size; ++i) plat::WriteMemory(start + i, &value, 1);
    });
}

}  // namespace loader
