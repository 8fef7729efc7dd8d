// The client's stat list text: the text of the last unit-stats message
// (stats in the host's description style and the area's level name), which
// the message handler writes and the level-name display reads on another
// thread without a lock.
#pragma once
#include <cstddef>

namespace mrvn {

inline constexpr size_t kAreaStatsTextChars = 507;

// Zero-terminated; empty until the first message.
extern char16_t gAreaStatsText[kAreaStatsTextChars + 1];

}   // namespace mrvn
