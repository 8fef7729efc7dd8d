// The command table: one row per bindable command, the host's 56 keyboard
// commands (their handlers are host routines, reached through accessors) and
// the mod's hotkey commands after them.
#pragma once
#include <cstdint>

#include "morvane/client/KeyBindings.h"

namespace mrvn {

// No arguments, as the host's mouse handler variables call them too.
using CommandHandler = void (*)();

struct CommandEntry {
    CommandHandler press;     // null: the command does nothing on a press
    CommandHandler release;   // null: nothing on a release
    int32_t flag;             // 1: runs while the host's key input mode is 2
};
static_assert(sizeof(CommandEntry) == 12, "the command table's row");

inline constexpr int32_t kHostCommandCount = 56;
inline constexpr int32_t kMenuCommand = 56;   // opens the options menu; never rebound

extern const CommandEntry gCommandTable[kCommandCount];

// Command 44's press (the host routine at D2Client+0x90F60) and the mod's
// commands are own functions the host enters: each row holds the edge of the
// function's entry row in Bridges.table (HostEdges.h), which declares it.

}   // namespace mrvn
