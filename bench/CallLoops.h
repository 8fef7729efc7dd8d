// Call loops for the side-by-side measurements: the same caller code calls a
// bridge, a thunk or a routine directly, so the only difference between two
// figures is what the call reaches.
#pragma once
#include <cstdint>

namespace mrvn::bench {

// Calls `target` `iterations` times. Before each call the caller reserves
// `stackWords` words on its stack (the arguments or the host's stack values;
// their contents are not read by anything measured) and afterwards puts its
// stack back, whatever the callee removed. ebx, esi, edi and ebp are kept for
// the C++ caller.
extern "C" void MrvnBenchCallLoop(const void* target, uint32_t stackWords, uint32_t iterations);

// Trivial routines: return 1 and remove `words` stack words (0..12). They
// stand for a host routine (direct and bridged) and for an own function.
const void* TrivialRoutine(uint32_t words);

}   // namespace mrvn::bench
