// Turns an accessor's (module, value) into a host address.
#pragma once
#include <cstdint>

#include "morvane/binding/ResolverModules.h"

namespace mrvn {

// value < 0: export ordinal -value; otherwise an offset from the module's base.
// The module is loaded when it is not loaded yet (and never freed).
// Returns null when the module index is unknown, the module cannot be had,
// the ordinal is out of range or not exported.
void* ResolveGameAddress(int32_t module, int32_t value);

}   // namespace mrvn
