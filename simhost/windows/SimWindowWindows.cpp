// The Windows backend's game window and keyboard: a real window, hidden
// (message-only: Wine runs here without a display), whose procedure slot is
// the one the platform's window calls read and write; key states through the
// thread's keyboard state, which GetKeyState answers from.
#include <windows.h>

#include <stdexcept>

#include "simhost/SimHost.h"

namespace sim {

void* CreateFakeWindow(uintptr_t procedure) {
    static const wchar_t kClass[] = L"MorvaneSimulatedGameWindow";
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    if (!registered) throw std::runtime_error("cannot register the game window's class");
    HWND window = CreateWindowExW(0, kClass, L"Game", 0, 0, 0, 800, 600, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) throw std::runtime_error("cannot create the game window");
    // The host's procedure comes in after the creation messages, which it need not answer.
    SetWindowLongW(window, GWL_WNDPROC, static_cast<LONG>(procedure));
    return window;
}

uintptr_t WindowProcedureOf(void* window) {
    return static_cast<uintptr_t>(GetWindowLongW(static_cast<HWND>(window), GWL_WNDPROC));
}

void SetKeyState(int virtualKey, int16_t state) {
    BYTE keys[256];
    if (virtualKey < 0 || virtualKey > 0xFF || !GetKeyboardState(keys)) return;
    keys[virtualKey] = static_cast<BYTE>((state & 0x8000) ? 0x80 : 0) | static_cast<BYTE>(state & 1);
    SetKeyboardState(keys);
}

void SetAsyncKeyState(int, int16_t) {
    throw std::logic_error("the Windows backend cannot set what GetAsyncKeyState answers");
}

}   // namespace sim
