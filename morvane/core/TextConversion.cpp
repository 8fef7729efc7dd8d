#include "morvane/core/TextConversion.h"

#include <array>
#include <cstring>

namespace mrvn {

namespace {

// 0x80..0x9F of code page 1252. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control character of the same
// value, as the system converter does, so that they survive a round trip.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Bytes of the converted text without the terminator; a valid surrogate pair
// is one character and so one byte.
size_t NarrowLength(const char16_t* text) {
    size_t length = 0;
    for (const char16_t* p = text; *p != 0; ++p, ++length) {
        if (IsHighSurrogate(p[0]) && IsLowSurrogate(p[1])) ++p;
    }
    return length;
}

}   // namespace

char16_t Cp1252ByteToWide(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControlRange[byte - 0x80];
    return byte;
}

uint8_t WideUnitToCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<uint8_t>(unit);
    for (size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == unit) return static_cast<uint8_t>(0x80 + i);
    }
    return 0;
}

void Cp1252ToWideInto(const char* bytes, size_t count, char16_t* out) {
    for (size_t i = 0; i < count; ++i) out[i] = Cp1252ByteToWide(static_cast<uint8_t>(bytes[i]));
}

char16_t* Cp1252ToWide(const char* text) {
    if (text == nullptr) return new char16_t[1]{0};
    const size_t count = std::strlen(text) + 1;
    char16_t* wide = new char16_t[count];
    Cp1252ToWideInto(text, count, wide);
    return wide;
}

char* WideToCp1252(const char16_t* text) {
    if (text == nullptr) return new char[1]{0};
    char* narrow = new char[NarrowLength(text) + 1];
    char* out = narrow;
    for (const char16_t* p = text; *p != 0; ++p) {
        if (IsHighSurrogate(p[0]) && IsLowSurrogate(p[1])) {
            *out++ = '?';
            ++p;
            continue;
        }
        const uint8_t byte = WideUnitToCp1252(*p);
        *out++ = byte != 0 ? static_cast<char>(byte) : '?';
    }
    *out = 0;
    return narrow;
}

}   // namespace mrvn
