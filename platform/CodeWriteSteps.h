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
// How many bytes from `page` on (a page start) lie in its region and share
// its protection, at most `limit`, at least one page: a protection change of
// them all succeeds or fails as one of the page alone would.
size_t LikePages(const void* page, size_t limit);

}   // namespace plat::steps
