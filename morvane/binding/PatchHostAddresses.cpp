// Interim: resolves the five host routines directly through the platform seam
// until the accessors are on main; then each becomes BoundAddress(acc::NAME).
#include "morvane/binding/PatchHostAddresses.h"

#include "platform/Platform.h"

namespace mrvn {
namespace {

uintptr_t Resolve(const char* module, int32_t value) {
    plat::ModuleHandle handle = plat::GetModule(module);
    if (!handle) handle = plat::LoadModule(module);
    if (!handle) return 0;
    if (value < 0) return reinterpret_cast<uintptr_t>(plat::GetProcByOrdinal(handle, static_cast<uint32_t>(-value)));
    return reinterpret_cast<uintptr_t>(handle) + static_cast<uint32_t>(value);
}

}  // namespace

uintptr_t HostAddress_D2COMMON_Ord10678() { return Resolve("D2COMMON.dll", -10678); }
uintptr_t HostAddress_D2COMMON_SetUnitStat() { return Resolve("D2COMMON.dll", -10887); }
uintptr_t HostAddress_D2COMMON_Off252DB() { return Resolve("D2COMMON.dll", 0x252DB); }
uintptr_t HostAddress_D2GAME_OffD1780() { return Resolve("D2GAME.dll", 0xD1780); }
uintptr_t HostAddress_D2GAME_OffD1790() { return Resolve("D2GAME.dll", 0xD1790); }

}  // namespace mrvn
