// The user's default code page over the simulated host: code page 1252, the
// code page of a western Windows installation.
#include <cstdint>

#include "platform/Platform.h"

namespace {

// Bytes 0x80..0x9F; the five the code page leaves out map to the same value,
// as the system's converter maps them.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ByteToWide(uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte; }

char WideToByte(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
    return '?';
}

}   // namespace

namespace plat {

size_t WideToUserCodePage(const char16_t* text, size_t length, char* out, size_t capacity) {
    if (text == nullptr) return 0;
    // Unit by unit, as the system converts to a code page of single bytes: a
    // surrogate pair gives two '?'; a pair that does not fit whole is left out.
    size_t used = 0;
    for (size_t i = 0; i < length && used < capacity; ++i) {
        const bool pair = (text[i] & 0xFC00) == 0xD800 && i + 1 < length && (text[i + 1] & 0xFC00) == 0xDC00;
        if (pair) {
            if (used + 2 > capacity) break;
            out[used++] = '?';
            ++i;
        }
        out[used++] = WideToByte(text[i]);
    }
    return used;
}

size_t UserCodePageToWide(const char* bytes, size_t length, char16_t* out, size_t capacity) {
    if (bytes == nullptr || capacity < length) return 0;
    for (size_t i = 0; i < length; ++i) out[i] = ByteToWide(static_cast<uint8_t>(bytes[i]));
    return length;
}

}   // namespace plat
