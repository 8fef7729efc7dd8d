// The game window's procedure, installed over the host's by the window-hook thread.
#pragma once
#include <cstdint>

#include "morvane/core/CallingConventions.h"

namespace mrvn {

// The window's previous procedure, stored before ModWindowProc is installed.
extern uintptr_t gOriginalWndProc;

intptr_t MRVN_STDCALL ModWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}   // namespace mrvn
