// The client's stat list text: the text of the last unit-stats message
// (stats in the host's description style and the area's level name), which
// the message handler writes and the level-name display reads on another
// thread without a lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/records/Forward.h"

namespace mrvn {

union UnitStatsMsg;

inline constexpr size_t kAreaStatsTextChars = 507;
// The text is built in a work buffer of this many characters (the terminator included).
inline constexpr size_t kAreaStatsWorkChars = 1000;
// Stat entries a message carries; the count follows them.
inline constexpr size_t kAreaStatsEntries = 24;
// Distinct stats shown; later ones are ignored.
inline constexpr size_t kAreaStatsLines = 15;

// Zero-terminated; empty until the first message. Its last element is never
// written, so a reader never runs past it.
extern char16_t gAreaStatsText[kAreaStatsTextChars + 1];

// Turns the message's stat entries (the 16-bit count 192 bytes after the
// first, held at 24) into description lines, sorted by priority, appends the
// area's level name coloured by the type and keeps the last 507 characters in
// gAreaStatsText. Allocates nothing.
void FormatAreaStatsText(const StatEntry* entries, int32_t areaId, const UnitStatsMsg* message, int32_t typeByte);

// Appends one stat's line in the host's description style at `at`, within
// `room` characters (the terminator included); the characters written. A
// merged line uses the stat group's wording.
size_t FormatStatDescriptionLine(char16_t* at, size_t room, int32_t statId, int32_t value, bool merged);

}   // namespace mrvn
