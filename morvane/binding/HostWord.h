// Host routines and outbound bridges take 32-bit words; an own pointer becomes
// one here and a word from the host becomes a pointer again (the host is
// 32-bit, so nothing is lost either way).
#pragma once
#include <cstdint>

namespace mrvn {

inline uint32_t HostWord(const void* pointer) {
    static_assert(sizeof(void*) == sizeof(uint32_t), "the host is 32-bit");
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

template <class T>
T* FromHostWord(uint32_t word) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

}   // namespace mrvn
