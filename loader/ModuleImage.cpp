#include "loader/ModuleImage.h"

#include <cstddef>
#include <cstring>

namespace loader {
namespace {

// The leading fields of the two headers a loaded module starts with.
struct DosHeader {
    uint16_t magic;   // "MZ"
    uint8_t unused[0x3A];
    int32_t peHeaderOffset;
};
static_assert(offsetof(DosHeader, peHeaderOffset) == 0x3C);
static_assert(sizeof(DosHeader) == 0x40);

struct PeHeader {
    uint32_t signature;   // "PE\0\0"
    uint16_t machine;
    uint16_t sectionCount;
    uint8_t fileHeaderRest[16];
    uint16_t optionalMagic;
    uint8_t optionalRest[54];
    uint32_t sizeOfImage;
};
static_assert(offsetof(PeHeader, optionalMagic) == 0x18);
static_assert(offsetof(PeHeader, sizeOfImage) == 0x50);

constexpr uint16_t kDosMagic = 0x5A4D;
constexpr uint32_t kPeSignature = 0x00004550;
constexpr int32_t kMaxPeHeaderOffset = 0x1000 - static_cast<int32_t>(sizeof(PeHeader));

}   // namespace

uint32_t ModuleImageSize(const void* base) {
    if (!base) return 0;
    const auto* image = static_cast<const uint8_t*>(base);
    DosHeader dos;
    std::memcpy(&dos, image, sizeof dos);
    // The headers share the image's first page; an offset outside it is not a header.
    if (dos.magic != kDosMagic || dos.peHeaderOffset < static_cast<int32_t>(sizeof dos) ||
        dos.peHeaderOffset > kMaxPeHeaderOffset)
        return 0;
    PeHeader pe;
    std::memcpy(&pe, image + dos.peHeaderOffset, sizeof pe);
    return pe.signature == kPeSignature ? pe.sizeOfImage : 0;
}

bool ImageHolds(const void* base, uint32_t end) { return end <= ModuleImageSize(base); }

}   // namespace loader
