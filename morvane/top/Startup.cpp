#include "morvane/top/Startup.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/client/ClientTick.h"
#include "morvane/client/WindowProc.h"
#include "morvane/core/FatalError.h"
#include "morvane/core/Random.h"
#include "morvane/core/Settings.h"
#include "morvane/core/SettingsFile.h"
#include "morvane/shared/ClientState.h"
#include "morvane/top/InstallerSchedule.h"
#include "morvane/top/PatchTable.h"
#include "platform/Platform.h"

namespace mrvn {

// Set by constant initialisation, before any thread of the process runs.
void (*gClientTick)(uint32_t counter) = &ClientTick;

namespace {

using GetWindowHandleFn = void* MRVN_STDCALL();
constexpr uint32_t kWindowPollMilliseconds = 50;
constexpr uint32_t kTickMilliseconds = 40;
constexpr uint32_t kTickCounterLimit = 1000000;

void* GameWindow() { return HostCall<GetWindowHandleFn>(D2GFX_GetWindowHandle)(); }

// Waits until `milliseconds` have passed by the clock. The system's sleep
// alone is not enough: under Wine a sleep of a thread of ours was seen to
// return after 0 to 35 ms instead of 50, so it is repeated for what is left.
void WaitMilliseconds(uint32_t milliseconds) {
    const uint64_t end = plat::TickCount64() + milliseconds;
    for (uint64_t now = plat::TickCount64(); now < end; now = plat::TickCount64())
        plat::SleepMilliseconds(static_cast<uint32_t>(end - now));
}

void StartThreadOrDie(plat::ThreadBody body, const char* failure) {
    if (!plat::StartDetachedThread(body, nullptr)) FatalError(failure);
}

}   // namespace

void MountModArchives() {
    struct Archive {
        const char* file;
        const char* name;
    };
    static constexpr Archive kArchives[] = {
        {"mrvndata.mpq", "MRVNDATA"},
        {"mrvnassets.mpq", "MRVNASSETS"},
        {"mrvnmaps.mpq", "MRVNMAPS"},
    };
    constexpr uint32_t kLoadPriority = 6000;
    // The archive handles are neither kept nor tested: a missing archive
    // shows up as missing data, not as a start-up failure.
    for (const Archive& archive : kArchives)
        MrvnOut_D2WIN_LoadArchive(kLoadPriority, "D2Win.DLL", archive.file, archive.name, 0, 0);
}

int EnableDebugPrivilege() {
    plat::TokenHandle token = nullptr;
    if (!plat::OpenProcessTokenAllAccess(&token)) FatalError("OpenProcessToken Failed");
    uint64_t luid = 0;
    if (!plat::LookupPrivilege("SeDebugPrivilege", &luid)) FatalError("LookupPrivilegeValue Failed");
    // Only the call's own result counts: a privilege the account does not
    // hold is reported through the last error, which is not examined.
    if (!plat::EnablePrivilege(token, luid)) FatalError("AdjustTokenPrivileges Failed");
    plat::CloseToken(token);
    return 1;
}

bool HasCompileSwitch(const std::optional<std::vector<std::string>>& arguments) {
    if (!arguments) return false;
    for (size_t i = 1; i < arguments->size(); ++i)
        if ((*arguments)[i] == "-compile") return true;
    return false;
}

void HandleCompileSwitch() {
    if (!HasCompileSwitch(plat::CommandLineArguments())) return;
    HostCall<int MRVN_FASTCALL(int, const char*, int)>(D2LANG_LoadStrings)(0, "ENG", 1);
    HostCall<int MRVN_STDCALL(int)>(D2COMMON_Ord10563)(0);
    HostCall<int MRVN_STDCALL(int, int, int)>(D2COMMON_Ord10943)(0, 0, 0);
    plat::ExitCurrentProcess(0);
}

void ResetRenderSetting() {
    using LoadValueFn = int MRVN_STDCALL(const char* key, const char* name, int flags, int32_t* value);
    using SaveValueFn = int MRVN_STDCALL(const char* key, const char* name, int flags, int32_t value);
    int32_t render = 0;
    if (!HostCall<LoadValueFn>(STORM_RegLoadValue)("Diablo II\\VideoConfig", "Render", 0, &render) || render != 0)
        HostCall<SaveValueFn>(STORM_RegSaveValue)("Diablo II\\VideoConfig", "Render", 0, 0);
}

void InstallWindowProcWhenReady(void*) {
    try {
        while (GameWindow() == nullptr) WaitMilliseconds(kWindowPollMilliseconds);
        // The old procedure is stored first: the new one forwards to it from its first message on.
        gOriginalWndProc = plat::GetWindowProcedure(GameWindow());
        // The window gets the procedure's edge: the system enters it with every message.
        plat::SetWindowProcedure(GameWindow(), reinterpret_cast<uintptr_t>(&MrvnEdge_ModWindowProc));
    } catch (...) {   // own thread's entry, not the host's: nothing may escape into the system's thread start
    }
}

uint32_t RunClientTickOnce(uint32_t counter) {
    try {
        if (gClientTick) gClientTick(counter);
    } catch (...) {   // own tick thread's loop, not the host's: one failing tick must not end the thread
    }
    WaitMilliseconds(kTickMilliseconds);
    return counter + 1 == kTickCounterLimit ? 0 : counter + 1;
}

void RunClientTickLoop(void*) {
    uint32_t counter = 0;
    for (;;) counter = RunClientTickOnce(counter);
}

int AttachToGame() {
    EnableDebugPrivilege();
    StartThreadOrDie(&InstallWindowProcWhenReady, "Could not start the window-hook thread");
    LoadGameModules();
    MountModArchives();
    // A failing record ends its table's walk; start-up goes on either way.
    ApplyPatchTable();
    ApplyBytePatchTable();
    RunInstallers();
    HandleCompileSwitch();
    gSettings.file = std::make_unique<SettingsFile>(SettingsFile{gSettings.fileName});
    LoadSettings();
    ResetRenderSetting();
    StartThreadOrDie(&RunClientTickLoop, "Could not start the tick thread");
    gCurrentStashPage = 0;
    SeedRandom(static_cast<uint32_t>(plat::CurrentTime()));
    return 1;
}

}   // namespace mrvn
