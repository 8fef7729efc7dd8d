// The host's message area, kept across games: every printed line is also
// appended to the chat log, and on entering a game its last lines are shown
// again.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {

// Called by the client tick once when a game is entered: the log's last 20
// lines are printed again in their colours (the file then holds exactly
// them), then the "ChatLog" notice. A missing or empty log prints nothing.
// The tick runs it as a guarded step (what it throws is logged there).
void ReplayChatLog();

}   // namespace mrvn

// Takes over the host's calls of its message print, with the print's own
// arguments (text in ecx, colour in edx): a text that is not empty is logged,
// every text is printed. Entered from host code; nothing is thrown.
// PrintAndLogChatLine: declared from its row in Bridges.table (HostEdges.h).
