#include "morvane/skills/MessageDrop.h"

#include <spdlog/spdlog.h>

namespace mrvn {

void LogDroppedMessage(uint8_t id, const char* what, int64_t value) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("Message 0x{:02X} dropped: {} {} is out of range", id, what, value);
    } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
    }
}

}   // namespace mrvn
