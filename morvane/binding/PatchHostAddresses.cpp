/*
 * Each function returns one host routine's address through BoundAddress and its accessor, so
 * HostRoutine patch rows get a plain function pointer to call when the table is built.
 */
#include "morvane/binding/PatchHostAddresses.h"

#include "morvane/binding/HostCatalogue.h"

namespace mrvn {

uintptr_t HostAddress_D2COMMON_Ord10678() { return BoundAddress(acc::D2COMMON_Ord10678); }
uintptr_t HostAddress_D2COMMON_SetUnitStat() { return BoundAddress(acc::D2COMMON_SetUnitStat); }
uintptr_t HostAddress_D2COMMON_Off252DB() { return BoundAddress(acc::D2COMMON_Off252DB); }
uintptr_t HostAddress_D2GAME_OffD1780() { return BoundAddress(acc::D2GAME_OffD1780); }
uintptr_t HostAddress_D2GAME_OffD1790() { return BoundAddress(acc::D2GAME_OffD1790); }

}   // namespace mrvn
