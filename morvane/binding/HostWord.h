// Host routines and outbound bridges take 32-bit words; an own pointer becomes
// one here (the host is 32-bit, so nothing is lost).
#pragma once
#include <cstdint>

namespace mrvn {

inline uint32_t HostWord(const void* pointer) {
    static_assert(sizeof(void*) == sizeof(uint32_t), "the host is 32-bit");
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}   // namespace mrvn
