// The host routines whose addresses the patch tables write into host code or
// own data. Each returns the bound host address, 0 when it cannot be had.
#pragma once
#include <cstdint>

namespace mrvn {

uintptr_t HostAddress_D2COMMON_Ord10678();
uintptr_t HostAddress_D2COMMON_SetUnitStat();
uintptr_t HostAddress_D2COMMON_Off252DB();
uintptr_t HostAddress_D2GAME_OffD1780();
uintptr_t HostAddress_D2GAME_OffD1790();

}  // namespace mrvn
