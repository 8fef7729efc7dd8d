// Host caller code for end-to-end tests: a few instructions that push values
// and call a host address as the host's own code does, so that a patched site
// is entered the way the game enters it.
//
//   mov esi, esp; push imm32 (the last value first) ...; call rel32;
//   sub esi, esp; add esp, esi; ret
//
// After the call esi holds how far esp moved across it (0 when the callee
// removed what was pushed), and esp is put back, so an unbalanced callee still
// returns here. Registers other than esi are the caller's (CallWithRegisters).
#pragma once
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "simhost/SimHost.h"

namespace mrvn::testing {

inline constexpr uint32_t HostCallerLength(size_t values) { return static_cast<uint32_t>(2 + 5 * values + 5 + 5); }

// Writes the caller at `code`; its call goes to `callee`.
inline uint8_t* WriteHostCaller(uint8_t* code, const std::vector<uint32_t>& values, const void* callee) {
    auto word = [](uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); };
    auto address = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    uint8_t* p = code;
    *p++ = 0x89, *p++ = 0xE6;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        *p++ = 0x68;
        word(p, *it);
        p += 4;
    }
    *p++ = 0xE8;
    word(p, address(callee) - address(p + 4));
    p += 4;
    *p++ = 0x29, *p++ = 0xE6;
    *p++ = 0x01, *p++ = 0xF4;
    *p++ = 0xC3;
    return code;
}

// The same calling through a word of host data (a handler variable, a table
// entry) as the host does: call [word].
inline constexpr uint32_t HostCallerThroughLength(size_t values) {
    return static_cast<uint32_t>(2 + 5 * values + 6 + 5);
}
inline uint8_t* WriteHostCallerThrough(uint8_t* code, const std::vector<uint32_t>& values, const void* word) {
    uint8_t* p = code;
    *p++ = 0x89, *p++ = 0xE6;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        *p++ = 0x68;
        const uint32_t value = *it;
        std::memcpy(p, &value, 4);
        p += 4;
    }
    *p++ = 0xFF, *p++ = 0x15;
    const auto at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(word));
    std::memcpy(p, &at, 4);
    p += 4;
    *p++ = 0x29, *p++ = 0xE6;
    *p++ = 0x01, *p++ = 0xF4;
    *p++ = 0xC3;
    return code;
}

// A caller placed in host code so that its call's displacement is the four
// bytes at `rel32` (a retargeted site); before the patch it reaches `callee`.
inline uint8_t* WriteHostCallerAt(uint8_t* rel32, const std::vector<uint32_t>& values, const void* callee) {
    return WriteHostCaller(rel32 - 1 - 5 * values.size() - 2, values, callee);
}

// Caller code around a call that is already in host code (after the patch
// tables ran, so the call's E8 and rel32 stay as the patch left them): push
// each value (the last first), the call, then ret. The registers are the
// caller's own, esi included; CallOutcome::bytesRemoved shows whether the
// callee left the stack balanced (0).
inline uint8_t* WrapHostCallAt(uint8_t* rel32, const std::vector<uint32_t>& values) {
    uint8_t* code = rel32 - 1 - 5 * values.size();
    uint8_t* p = code;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        *p++ = 0x68;
        std::memcpy(p, &*it, 4);
        p += 4;
    }
    *p = 0xE8;
    rel32[4] = 0xC3;
    return code;
}

// The same around a call whose caller removes the values itself (cdecl): the
// caller code is written as WriteHostCaller's (esi keeps esp before the
// pushes and esp is put back after the call), leaving the call's E8 and rel32
// as the patch left them. After the call esi holds the bytes the callee left
// on the stack (12 for three values it did not remove).
inline uint8_t* WrapHostCallAtMeasured(uint8_t* rel32, const std::vector<uint32_t>& values) {
    uint8_t* code = rel32 - 1 - 5 * values.size() - 2;
    uint8_t* p = code;
    *p++ = 0x89, *p++ = 0xE6;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        *p++ = 0x68;
        std::memcpy(p, &*it, 4);
        p += 4;
    }
    *p = 0xE8;
    uint8_t* after = rel32 + 4;
    *after++ = 0x29, *after++ = 0xE6;
    *after++ = 0x01, *after++ = 0xF4;
    *after = 0xC3;
    return code;
}

// Executable memory for callers that call into a host routine from outside it.
class CallerPage {
public:
    CallerPage() {
        page_ = static_cast<uint8_t*>(sim::AllocateExecutable(kSize));
        if (page_ == nullptr) throw std::runtime_error("cannot map a caller page");
    }
    ~CallerPage() { sim::FreeExecutable(page_, kSize); }
    CallerPage(const CallerPage&) = delete;
    CallerPage& operator=(const CallerPage&) = delete;

    // A new caller of `callee` in this page.
    uint8_t* Caller(const std::vector<uint32_t>& values, const void* callee) {
        const uint32_t length = HostCallerLength(values.size());
        if (used_ + length > kSize) throw std::logic_error("caller page full");
        uint8_t* code = WriteHostCaller(page_ + used_, values, callee);
        used_ += length;
        return code;
    }

    // A new caller through the word `word` in this page.
    uint8_t* CallerThrough(const std::vector<uint32_t>& values, const void* word) {
        const uint32_t length = HostCallerThroughLength(values.size());
        if (used_ + length > kSize) throw std::logic_error("caller page full");
        uint8_t* code = WriteHostCallerThrough(page_ + used_, values, word);
        used_ += length;
        return code;
    }

private:
    static constexpr size_t kSize = 4096;
    uint8_t* page_ = nullptr;
    size_t used_ = 0;
};

}   // namespace mrvn::testing
