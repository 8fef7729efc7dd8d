// The host routines whose addresses the patch tables write into host code or
// own data, through their accessors: each returns the bound host address (an
// address that cannot be bound ends the process, as for every accessor).
#pragma once
#include <cstdint>

namespace mrvn {

uintptr_t HostAddress_D2COMMON_Ord10678();
uintptr_t HostAddress_D2COMMON_SetUnitStat();
uintptr_t HostAddress_D2COMMON_Off252DB();
uintptr_t HostAddress_D2GAME_OffD1780();
uintptr_t HostAddress_D2GAME_OffD1790();

}   // namespace mrvn
