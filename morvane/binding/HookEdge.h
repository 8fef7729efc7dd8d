// What the generated exception edges of the inbound bridges (InboundEdges.cpp)
// use: the host's 32-bit words as the own function's typed values and back,
// and the report of an own function that threw.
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

}   // namespace mrvn::edge
