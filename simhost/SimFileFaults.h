// Faults of the seam's file steps that a test arranges, beside those of
// SimHost.h (FailFileWrites, FailFileReplaces).
#pragma once
#include <cstdint>
#include <string>

namespace sim {

// The next `count` writes report failure after writing only their first
// `kept` bytes, as on a full disk.
void FailFileWritesKeeping(int count, uint32_t kept);
// The next `count` flushes to the disk fail.
void FailFileFlushes(int count);
// The next `count` reads of an open file fail having read nothing, as on a
// failing disk or a range another program has locked.
void FailFileReads(int count);
// The next `count` opens of `path` through the seam's OpenOwnFile fail as for
// a file another program holds without sharing (not as a missing one).
void FailFileOpens(const std::string& path, int count);

}   // namespace sim
