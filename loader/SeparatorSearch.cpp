#include "loader/SeparatorSearch.h"

#include <cstring>

namespace loader {

char* MRVN_STDCALL FindSeparatorBeforeLast(char* text, int character) noexcept {
    // The terminating zero is not part of the text, so it is never "found".
    if (!text || static_cast<char>(character) == '\0') return nullptr;
    char* last = std::strrchr(text, character);
    if (!last) return nullptr;
    *last = '\0';
    return std::strrchr(text, character);
}

}   // namespace loader
