// The parts of a loaded module's executable headers the plug-in reads.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lootglance {

struct DosHeader {
    uint16_t magic;   // "MZ"
    uint8_t unused[0x3A];
    int32_t ntHeadersOffset;   // e_lfanew
};
static_assert(sizeof(DosHeader) == 0x40);
static_assert(offsetof(DosHeader, ntHeadersOffset) == 0x3C);

// PE signature, file header and the 32-bit optional header with its
// data directories: 0xF8 bytes.
struct NtHeaders {
    uint32_t signature;   // "PE\0\0"
    uint8_t fileHeader[20];
    uint16_t optionalMagic;
    uint8_t linkerAndSizes[14];
    uint32_t addressOfEntryPoint;
    uint8_t rest[0xF8 - 0x2C];
};
static_assert(sizeof(NtHeaders) == 0xF8);
static_assert(offsetof(NtHeaders, optionalMagic) == 0x18);
static_assert(offsetof(NtHeaders, addressOfEntryPoint) == 0x28);

inline constexpr uint16_t kDosMagic = 0x5A4D;      // "MZ"
inline constexpr uint32_t kNtSignature = 0x4550;   // "PE\0\0"

// The module's NT headers, or null when the base is null or either header is
// unreadable or carries the wrong signature.
const NtHeaders* GetNtHeaders(const void* moduleBase);

}   // namespace lootglance
