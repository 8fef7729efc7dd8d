#include "morvane/binding/ProtectedWrite.h"

#include <spdlog/spdlog.h>

#include <cstring>

#include "platform/Platform.h"

namespace mrvn {

bool WriteProtected(void* address, const void* bytes, size_t size) noexcept {
    uint32_t old = 0;
    if (!plat::ChangeProtection(address, size, plat::kPageExecuteReadWrite, &old)) return false;
    plat::WriteMemory(address, bytes, size);
    const bool same = std::memcmp(address, bytes, size) == 0;
    plat::ChangeProtection(address, size, old, nullptr);
    return same;
}

bool WriteProtectedWord(void* address, uint32_t value, const char* what) noexcept {
    if (address != nullptr && WriteProtected(address, &value, sizeof value)) return true;
    try {
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("Host table: could not write {} at {}; skipped", what, address);
    } catch (...) {
    }
    return false;
}

}  // namespace mrvn
