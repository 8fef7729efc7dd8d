// Counts the C library's file-system calls made by this program while
// counting is on, by name (open, read, write, rename, stat...). The program
// defines these functions itself and hands each call on to the C library, so
// every caller in the process (the C++ library's streams and std::filesystem
// included) is counted.
#pragma once
#include <map>
#include <string>

namespace mrvn::bench {

void StartCountingFileCalls();
// Stops counting; the calls since the start, by name.
std::map<std::string, int> StopCountingFileCalls();
// While on, fsync and fdatasync return success without flushing anything.
void SkipFlushes(bool skip);

}   // namespace mrvn::bench
