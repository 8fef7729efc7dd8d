#include "morvane/binding/ProtectedWrite.h"

#include <spdlog/spdlog.h>

#include "platform/Platform.h"

namespace mrvn {

bool WriteProtected(void* address, const void* bytes, size_t size) noexcept {
    return plat::BytesWritten(plat::WriteCode(address, bytes, size));
}

void LogSkippedWord(const char* what, const void* address) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("Host table: could not write {} at {}; skipped", what, address);
    } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
    }
}

bool WriteProtectedWord(void* address, uint32_t value, const char* what) noexcept {
    if (address != nullptr && WriteProtected(address, &value, sizeof value)) return true;
    LogSkippedWord(what, address);
    return false;
}

}   // namespace mrvn
