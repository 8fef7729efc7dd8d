// Morvane.dll's entry point (Windows builds only). The host addresses reached
// through cells were bound before this runs (the binding unit's static
// initialiser), which also detected the game's version.
#include <windows.h>

#include "morvane/core/FatalError.h"
#include "morvane/core/GameLog.h"
#include "morvane/top/Startup.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    try {
        mrvn::SetUpLogger();
        mrvn::AttachToGame();
    } catch (const std::exception& error) {
        mrvn::FatalError(std::string("Morvane could not start: ") + error.what());
    } catch (...) {   // DllMain: nothing may leave the loader's entry
        mrvn::FatalError("Morvane could not start");
    }
    return TRUE;
}
