// What an outbound bridge does when the host address it should call was never
// bound: calling address 0 would crash somewhere in the host, so the process
// ends here with the routine's name instead.
#include <cstdio>

#include "morvane/binding/Bridges.h"
#include "platform/Platform.h"

extern "C" [[noreturn]] void MrvnOutboundBridgeUnbound(uint32_t row) {
    char text[160];
    const char* name = row < static_cast<uint32_t>(mrvn::bridges::kOutboundCount)
                           ? mrvn::bridges::kOutboundNames[row]
                           : "?";
    std::snprintf(text, sizeof text, "Host routine %s is not bound", name);
    plat::ShowMessageBox(text, "Riftframe", plat::kMbIconError);
    plat::TerminateCurrentProcess(-1);
}
