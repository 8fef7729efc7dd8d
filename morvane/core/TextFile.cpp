/*
 * Converts a wide line to code-page-1252 bytes one character at a time, adds CR LF, and appends
 * the bytes to a file opened in binary mode, so no newline translation or locale applies.
 */
#include "morvane/core/TextFile.h"

#include <cstdint>
#include <fstream>

#include "morvane/core/TextConversion.h"

namespace mrvn {

std::string TextFileLineBytes(const std::wstring& line) {
    std::string bytes;
    bytes.reserve(line.size() + 2);
    for (size_t i = 0; i < line.size(); ++i) {
        // wchar_t is a UTF-16 unit on Windows and a whole code point elsewhere.
        const uint32_t unit = static_cast<uint32_t>(line[i]);
        // Only a high surrogate followed by a low one is a pair; a lone surrogate has no code-page
        // byte and becomes '?' on its own.
        const bool pair =
            (unit & 0xFC00) == 0xD800 && i + 1 < line.size() && (static_cast<uint32_t>(line[i + 1]) & 0xFC00) == 0xDC00;
        if (pair) ++i;
        const uint8_t byte = pair || unit > 0xFFFF ? 0 : WideUnitToCp1252(static_cast<char16_t>(unit));
        bytes += byte != 0 ? static_cast<char>(byte) : '?';
    }
    bytes += "\r\n";
    return bytes;
}

void AppendTextFileLine(const std::string& path, const std::wstring& line) {
    const std::string bytes = TextFileLineBytes(line);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ClearTextFile(const std::string& path) { std::ofstream out(path, std::ios::binary | std::ios::trunc); }

}   // namespace mrvn
