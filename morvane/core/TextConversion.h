// Code page 1252 (the host's 8-bit text) to and from UTF-16 (the host's wide
// text). char16_t keeps the host's 16-bit width on every build.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mrvn {

// A new zero-terminated UTF-16 copy of a zero-terminated code-page-1252 string;
// release it with delete[]. Null input gives an empty string, never null.
char16_t* Cp1252ToWide(const char* text);

// A new zero-terminated code-page-1252 copy of a zero-terminated UTF-16 string;
// release it with delete[]. A character that the code page cannot hold (a
// surrogate pair counts as one) becomes '?'. Null input gives an empty string.
char* WideToCp1252(const char16_t* text);

// The allocation-free pieces the two converters are made of.
char16_t Cp1252ByteToWide(uint8_t byte);
// The code-page byte of a UTF-16 unit, or 0 when the code page has none
// (the terminator is the only character that maps to 0).
uint8_t WideUnitToCp1252(char16_t unit);
// Converts exactly `count` bytes (terminators included) into `out`.
void Cp1252ToWideInto(const char* bytes, size_t count, char16_t* out);

}   // namespace mrvn
