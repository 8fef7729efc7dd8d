#include "morvane/client/WindowProc.h"

#include "platform/Platform.h"

namespace mrvn {

uintptr_t gOriginalWndProc = 0;

// The mod's own mouse areas and keys are handled here as they are built;
// every other message goes to the host's procedure.
intptr_t MRVN_STDCALL ModWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    try {
        return plat::CallWindowProcedure(gOriginalWndProc, window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

}   // namespace mrvn
