// Morvane.dll's entry point (Windows builds only).
#include <windows.h>

#include "morvane/core/GameVersion.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        try {
            GetGameVersion();
        } catch (...) {
            // Nothing may unwind into the loader.
        }
    }
    return TRUE;
}
