// One formatted line in the in-game message area, through the host's print.
#pragma once
#include <cstddef>
#include <cstdio>   // the mingw printf-format macro

namespace mrvn {

#if defined(__MINGW32__)
#define MRVN_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#else
#define MRVN_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif

inline constexpr std::size_t kChatLineBytes = 152;   // 151 characters and the terminator
inline constexpr std::size_t kChatLineWideChars = 2 * kChatLineBytes;

// Formats printf-style (longer output is cut to 151 characters) and prints the
// line in the host colour `colour`. The format must be a literal: text from
// outside (chat, paths, names, string tables) goes in as an argument ("%s").
void PrintChatLine(int colour, const char* format, ...) MRVN_PRINTF_FORMAT(2, 3);

}   // namespace mrvn
