// Item name text on the client: the suffix for ethereal and socketed items,
// and the empty text line of normal-quality items.
#pragma once
#include <cstddef>
#include <cstdint>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The host's item-name buffer, in characters with the terminator. Its size is
// not stated by the host's callers (not confirmed against the host): the
// suffix never grows a name past 127 characters.
inline constexpr size_t kItemNameBufferChars = 128;
// The suffix's closing text (string 3998) is kept in 16 characters, the
// formatted count in 14 bytes, each with its terminator.
inline constexpr size_t kClosingTextChars = 16;
inline constexpr size_t kCountTextBytes = 14;

// Appends to `name`: string 22745 for an ethereal item (flag 0x400000); for a
// socketed one (flag 0x800) ", ", string 3453 and the count " (n)" (marked when
// stat 360 is 32); string 3998 after either. Neither flag: nothing. A name
// without a terminator within the buffer is left as it is.
void AppendItemQuantityText(char16_t* name, Unit* item);
// The text the host's line routine is given: for a normal-quality item an
// empty text (the given one advanced to its terminator), else the given text.
const char16_t* TextForItemLine(const char16_t* text, Unit* unit);

}   // namespace mrvn

// Entered from host code through their inbound bridges; nothing thrown.
// AppendItemQuantityText: the name buffer in esi, the item on the stack.
// SkipTextForNormalItems: eax, the text in esi and the unit on the stack,
// handed to the host routine at D2Client+0x8D600 with the text of
// TextForItemLine; its answer.
// AppendItemQuantityText, SkipTextForNormalItems: declared from their bridge rows in morvane/binding/Bridges.h.
