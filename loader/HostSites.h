// Where the loader touches the host: offsets from the module's base in
// Game.exe 1.0.13.60 and the Fog.dll that ships with it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace loader {

inline constexpr const char* kFogModule = "Fog.dll";
inline constexpr const char* kModLibrary = "Morvane.dll";

inline constexpr uint8_t kCallOpcode = 0xE8;
inline constexpr uint32_t kCallLength = 5;   // opcode + rel32
inline constexpr uint8_t kNop = 0x90;

struct CodeRange {
    uint32_t offset;
    uint32_t size;
};

// Game.exe: the start-up call, the data-file load call, and the run that is
// filled with no-operations once start-up is reached.
inline constexpr CodeRange kStartupCallSite{0x82DD, kCallLength};
inline constexpr CodeRange kDataLoadCallSite{0x763F, kCallLength};
inline constexpr CodeRange kStartupFill{0x83EF, 0x840F - 0x83EF + 1};

// Fog.dll: the path-handling call that is redirected, and the bytes that
// identify the build it belongs to.
inline constexpr CodeRange kFogPathCallSite{0x17EA7, kCallLength};
struct ByteSignature {
    uint32_t offset;
    uint8_t bytes[4];
};
inline constexpr ByteSignature kFogSignature[] = {
    {0xFF5F, {0x83, 0xC4, 0x0C, 0x5E}},
    {0xFF63, {0x83, 0xC4, 0x14, 0xC3}},
};

static_assert(kStartupFill.size == 33);

// The furthest byte a table above reaches, so an image can be checked for it.
constexpr uint32_t EndOf(CodeRange range) { return range.offset + range.size; }
constexpr uint32_t EndOf(const ByteSignature& signature) {
    return signature.offset + static_cast<uint32_t>(sizeof signature.bytes);
}

}   // namespace loader
