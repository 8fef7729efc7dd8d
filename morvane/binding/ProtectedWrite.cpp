#include "morvane/binding/ProtectedWrite.h"

#include <spdlog/spdlog.h>

#include "platform/Platform.h"

namespace mrvn {

bool WriteProtected(void* address, const void* bytes, size_t size) noexcept {
    return plat::BytesWritten(plat::WriteCode(address, bytes, size));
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

}   // namespace mrvn
