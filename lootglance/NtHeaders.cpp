#include "lootglance/NtHeaders.h"

#include <cstring>

#include "platform/Platform.h"

namespace lootglance {

const NtHeaders* GetNtHeaders(const void* moduleBase) {
    if (!moduleBase || !plat::IsReadable(moduleBase, sizeof(DosHeader))) return nullptr;
    DosHeader dos;
    std::memcpy(&dos, moduleBase, sizeof dos);
    if (dos.magic != kDosMagic) return nullptr;
    // 32-bit address arithmetic, as the host's loader does; the readability
    // check below catches any wild offset.
    const uintptr_t at = reinterpret_cast<uintptr_t>(moduleBase) + static_cast<uint32_t>(dos.ntHeadersOffset);
    const auto* nt = reinterpret_cast<const NtHeaders*>(at);
    if (!plat::IsReadable(nt, sizeof(NtHeaders))) return nullptr;
    uint32_t signature;
    std::memcpy(&signature, nt, sizeof signature);
    return signature == kNtSignature ? nt : nullptr;
}

}   // namespace lootglance
