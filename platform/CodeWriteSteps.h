// The system steps that WriteCode (Platform.h) is made of. Each side of the
// seam implements them (platform/windows over Win32, simhost/ over the
// simulated host); only platform/CodeWrite.cpp calls them, so game-side code
// writes code through WriteCode alone.
#pragma once
#include <cstddef>

namespace plat::steps {

// Writes into bytes whose protection WriteCode has just opened; false when
// the write did not complete (some bytes may then have been written).
bool WriteOpenedBytes(void* destination, const void* source, size_t size);
void FlushInstructionCache(const void* address, size_t size);

}   // namespace plat::steps
