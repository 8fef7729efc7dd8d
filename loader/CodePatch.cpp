#include "loader/CodePatch.h"

#include <cstring>

#include "loader/HostSites.h"
#include "platform/Platform.h"

namespace loader {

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
    // Kept before the write: the new call may be taken as soon as it is in place.
    const uintptr_t before = CallTarget(site);
    if (previous) *previous = before;
    // The loader has no error path: a site that cannot be written stays as it was.
    return plat::BytesWritten(plat::WriteCode(site, call, sizeof call));
}

bool FillCode(uint8_t* start, size_t size, uint8_t value) {
    uint8_t fill[plat::kMaxCodeWrite];
    if (size > sizeof fill) return false;
    std::memset(fill, value, size);
    return plat::BytesWritten(plat::WriteCode(start, fill, size));
}

}   // namespace loader
