// The code-page converters on arbitrary bytes: host text to UTF-8 and back
// gives the same bytes (every byte of the code page has a UTF-8 form), any
// bytes as UTF-8 give code-page text that converts to valid UTF-8, and the
// wide converters give back the code-page text up to its first NUL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "morvane/core/Cp1252Utf8.h"
#include "morvane/core/TextConversion.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "code page: %s\n", what);
    std::abort();
}

// Well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<uint8_t>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<uint8_t>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string utf8 = Cp1252ToUtf8(bytes);
    if (!IsUtf8(utf8)) Fail("host text gave malformed UTF-8");
    if (Utf8ToCp1252(utf8) != bytes) Fail("host text does not come back from UTF-8");

    const std::string host = Utf8ToCp1252(bytes);
    if (host.size() > bytes.size()) Fail("UTF-8 gave more host bytes than it had");
    if (!IsUtf8(Cp1252ToUtf8(host))) Fail("converted text gave malformed UTF-8");

    const std::string terminated(bytes.substr(0, bytes.find('\0')));
    char16_t* wide = mrvn::Cp1252ToWide(terminated.c_str());
    char* back = mrvn::WideToCp1252(wide);
#ifdef MRVN_FUZZ_PLANTED_FAULT
    // The demonstration's fault: one byte read past the copy for one input.
    if (terminated.size() >= 4 && std::memcmp(terminated.data(), "\xFFMRV", 4) == 0) {
        volatile char past = back[terminated.size() + 1];
        (void)past;
    }
#endif
    if (terminated != back) Fail("host text does not come back from the wide form");
    delete[] back;
    delete[] wide;
    return 0;
}
