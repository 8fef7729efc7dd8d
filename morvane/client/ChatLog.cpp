#include "morvane/client/ChatLog.h"

#include <spdlog/spdlog.h>

#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/core/ChatLogFile.h"
#include "morvane/shared/GameHelpers.h"
#include "platform/Platform.h"

namespace mrvn {

void ReplayChatLog() {
    const ChatLogTail tail = TakeChatLogTail(kChatLogPath);
    if (tail.count() == 0) return;
    if (!tail.rewritten()) {
        if (auto* logger = spdlog::default_logger_raw())
            logger->warn("Chat log: could not be cut back to its last lines; it is kept as it was");
    }
    // The lines are in the file already: printed, not logged again.
    char16_t text[kChatLogLineBytes + 1];
    for (size_t i = 0; i < tail.count(); ++i) {
        const ChatLogLine& line = tail[i];
        const size_t length = plat::UserCodePageToWide(line.text, line.length, text, kChatLogLineBytes);
        text[length] = 0;
        D2CLIENT_PrintGameMessage(text, line.colour);
    }
    if (const char16_t* notice = GetLocalizedStringByKey("ChatLog")) D2CLIENT_PrintGameMessage(notice, 0);
    D2CLIENT_Off39C30();
}

}   // namespace mrvn

void MRVN_FASTCALL mrvn::PrintAndLogChatLine(const char16_t* text, int colour) {
    if (text != nullptr && text[0] != 0) {
        // A line the file does not take is still printed.
        mrvn::edge::GuardedStep("PrintAndLogChatLine: the log line", [&] {
            // More units than the line has bytes cannot be logged anyway.
            size_t length = 0;
            while (length < mrvn::kChatLogLineBytes && text[length] != 0) ++length;
            mrvn::AppendChatLogLine(mrvn::kChatLogPath, colour, text, length);
        });
    }
    D2CLIENT_PrintGameMessage(text, colour);
}
