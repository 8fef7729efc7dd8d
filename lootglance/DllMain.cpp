// The library entry and the static initialiser that loads the host libraries.
// Windows only.
#include <windows.h>

#include "lootglance/Attach.h"
#include "lootglance/HostModules.h"

static_assert(lootglance::kProcessAttach == DLL_PROCESS_ATTACH && lootglance::kProcessDetach == DLL_PROCESS_DETACH &&
              lootglance::kThreadAttach == DLL_THREAD_ATTACH && lootglance::kThreadDetach == DLL_THREAD_DETACH);

namespace {

// Runs with the other static initialisers, before DllMain.
[[maybe_unused]] const bool gLoadTimeLibrariesLoaded = [] {
    try {
        lootglance::LoadLoadTimeLibraries();
    } catch (...) {
    }
    return true;
}();

}   // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    return lootglance::PluginEntry(reason) ? TRUE : FALSE;
}
