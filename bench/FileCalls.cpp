/*
 * Drives the counters and flush switch defined in C: starting zeroes each kind's count before
 * counting turns on, and stopping turns counting off first, so building the result is not itself
 * counted.
 */
#include "bench/FileCalls.h"

extern "C" {
extern int gMrvnBenchCountFileCalls;
extern int gMrvnBenchSkipFlushes;
extern const char* const gMrvnBenchFileCallNames[];
extern const int gMrvnBenchFileCallKinds;
extern int gMrvnBenchFileCalls[];
}

namespace mrvn::bench {

void StartCountingFileCalls() {
    for (int i = 0; i < gMrvnBenchFileCallKinds; ++i) gMrvnBenchFileCalls[i] = 0;
    gMrvnBenchCountFileCalls = 1;
}

// Kinds with zero calls are left out, so an empty map means nothing was counted.
std::map<std::string, int> StopCountingFileCalls() {
    gMrvnBenchCountFileCalls = 0;
    std::map<std::string, int> calls;
    for (int i = 0; i < gMrvnBenchFileCallKinds; ++i)
        if (gMrvnBenchFileCalls[i] != 0) calls[gMrvnBenchFileCallNames[i]] = gMrvnBenchFileCalls[i];
    return calls;
}

void SkipFlushes(bool skip) { gMrvnBenchSkipFlushes = skip ? 1 : 0; }

}   // namespace mrvn::bench
