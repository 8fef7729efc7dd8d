// One log line for a message that is dropped or refused because a value in it
// is out of range.
#pragma once
#include <cstdint>

namespace mrvn {

void LogDroppedMessage(uint8_t id, const char* what, int64_t value) noexcept;

}   // namespace mrvn
