// The process-wide random generator that rules draw from where the host
// would call rand(). The host runtime keeps rand()'s state per thread, so a
// seed set on the loading thread would never reach the game's server thread;
// this one generator, with the same arithmetic, is shared by every thread.
#pragma once
#include <cstdint>

namespace mrvn {

void SeedRandom(uint32_t seed);
// 0..32767, the runtime's sequence: state = state * 214013 + 2531011.
int NextRandom();

}   // namespace mrvn
