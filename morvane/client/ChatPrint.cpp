#include "morvane/client/ChatPrint.h"

#include <cstdarg>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/core/TextConversion.h"

namespace mrvn {

void PrintChatLine(int colour, const char* format, ...) {
    // Stack buffers only: this runs from chat commands on the game's threads.
    char line[kChatLineBytes] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);   // truncates, always terminated
    va_end(arguments);

    // The whole buffer is converted, the zero bytes behind the text included.
    char16_t wide[kChatLineWideChars] = {};
    Cp1252ToWideInto(line, kChatLineBytes, wide);
    D2CLIENT_PrintGameMessage(wide, colour);
}

}   // namespace mrvn
