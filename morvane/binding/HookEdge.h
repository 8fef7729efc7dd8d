// What the generated exception edges (InboundEdges.cpp, HostEdges.cpp) use:
// the host's 32-bit words as the own function's typed values and back, and
// the report of an own function that threw; and the guard of a step that
// must not stop the host's own work behind it.
#pragma once
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace mrvn::edge {

template <class T>
T FromWord(uint32_t word) {
    static_assert(sizeof(void*) == sizeof(uint32_t), "the host is 32-bit");
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(word));
    else if constexpr (std::is_same_v<T, bool>)
        return word != 0;
    else
        return static_cast<T>(word);   // a narrower id keeps the low bits the host gave
}

template <class T>
uint32_t ToWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else
        return static_cast<uint32_t>(value);   // a signed value keeps its two's-complement bits
}

// An own function threw: the first time for this hook a log line with its
// name (a hook on a hot path that keeps failing does not flood the log; a
// line that could not be written is tried again at the next failure).
void ReportHookFault(const char* hook, std::atomic_flag& logged) noexcept;

// An own function whose result the host cannot go on without threw.
[[noreturn]] void FatalHookFault(const char* hook) noexcept;

// A step of a hook threw; the hook goes on (logged as ReportHookFault does).
void ReportStepFault(const char* step, std::atomic_flag& logged) noexcept;

// Runs one step of a hook whose failure must not stop what the hook does
// after it: the host's own routine that the hook still runs, or a result the
// host already made. A step that throws is logged by name (the first time)
// and skipped; false then. Everything else a hook does ends at its edge.
template <class Step>
bool GuardedStep(const char* step, Step&& run) noexcept {
    try {
        run();
        return true;
    } catch (...) {                       // the edge of the step: the rest of the hook still runs
        static std::atomic_flag logged;   // one per call site (each lambda is its own type)
        ReportStepFault(step, logged);
        return false;
    }
}

}   // namespace mrvn::edge
