// The user's default code page over Win32 (the ANSI code page).
#include <windows.h>

#include "platform/Platform.h"

namespace plat {

size_t WideToUserCodePage(const char16_t* text, size_t length, char* out, size_t capacity) {
    if (text == nullptr || length == 0 || capacity == 0 || length > 0x7FFFFFF) return 0;
    const auto* wide = reinterpret_cast<const wchar_t*>(text);
    // UTF-8 as the ANSI code page holds every character and takes no fallback.
    const char* fallback = ::GetACP() == CP_UTF8 ? nullptr : "?";
    const int units = static_cast<int>(length);
    const int needed = ::WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, fallback, nullptr);
    if (needed > 0 && static_cast<size_t>(needed) <= capacity) {
        const int written = ::WideCharToMultiByte(CP_ACP, 0, wide, units, out, needed, fallback, nullptr);
        return written > 0 ? static_cast<size_t>(written) : 0;
    }
    // Too long: character by character (a surrogate pair is one), as long as each fits whole.
    size_t used = 0;
    for (int i = 0; i < units;) {
        const int step = (wide[i] & 0xFC00) == 0xD800 && i + 1 < units && (wide[i + 1] & 0xFC00) == 0xDC00 ? 2 : 1;
        char bytes[8];
        const int count = ::WideCharToMultiByte(CP_ACP, 0, wide + i, step, bytes, sizeof bytes, fallback, nullptr);
        if (count <= 0 || used + static_cast<size_t>(count) > capacity) break;
        for (int b = 0; b < count; ++b) out[used++] = bytes[b];
        i += step;
    }
    return used;
}

size_t UserCodePageToWide(const char* bytes, size_t length, char16_t* out, size_t capacity) {
    if (bytes == nullptr || length == 0 || capacity == 0 || length > 0x7FFFFFF) return 0;
    const int written = ::MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(length),
                                              reinterpret_cast<wchar_t*>(out), static_cast<int>(capacity));
    return written > 0 ? static_cast<size_t>(written) : 0;
}

}   // namespace plat
