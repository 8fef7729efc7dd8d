// The loader reads SizeOfImage from a module's own headers before it touches
// any fixed offset: the header offset must point inside the first page, and
// an offset is used only when the image reaches past its last byte.
#include "loader/ModuleImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kPeHeaderBytes = 0x54;   // signature and file header, up to SizeOfImage
constexpr int32_t kLastPeOffset = 0x1000 - static_cast<int32_t>(kPeHeaderBytes);

// Two pages: headers in the first; a valid-looking header may also sit beyond it.
std::vector<uint8_t> Image(int32_t peOffset, uint32_t sizeOfImage, const char* signature = "PE\0\0",
                           const char* magic = "MZ") {
    std::vector<uint8_t> image(0x2000, 0);
    std::memcpy(image.data(), magic, 2);
    std::memcpy(image.data() + 0x3C, &peOffset, 4);
    const uint32_t at = static_cast<uint32_t>(peOffset);
    if (at + kPeHeaderBytes <= image.size()) {
        std::memcpy(image.data() + at, signature, 4);
        std::memcpy(image.data() + at + 0x50, &sizeOfImage, 4);
    }
    return image;
}

TEST(ModuleImage, SizeComesOnlyFromHeadersInsideTheFirstPage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        uint32_t size;
    };
    const Case cases[] = {
        {"usual offset", Image(0x80, 0x12345), 0x12345},
        {"right after the DOS header", Image(0x40, 0x2000), 0x2000},
        {"inside the DOS header", Image(0x3F, 0x2000), 0},
        {"zero offset", Image(0, 0x2000), 0},
        {"negative offset", Image(-8, 0x2000), 0},
        {"last offset whose header fits the page", Image(kLastPeOffset, 0x3000), 0x3000},
        {"header would cross into the second page", Image(kLastPeOffset + 1, 0x3000), 0},
        {"header in the second page", Image(0x1000, 0x3000), 0},
        {"no PE signature", Image(0x80, 0x2000, "PX\0\0"), 0},
        {"no MZ", Image(0x80, 0x2000, "PE\0\0", "ZM"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(loader::ModuleImageSize(c.image.data()), c.size) << c.name;
    EXPECT_EQ(loader::ModuleImageSize(nullptr), 0u);
}

TEST(ModuleImage, AnOffsetIsHeldOnlyUpToTheImageEnd) {
    const std::vector<uint8_t> image = Image(0x80, 0x10000);
    struct Case {
        uint32_t end;
        bool held;
    };
    const Case cases[] = {{0, true}, {0xFFFF, true}, {0x10000, true}, {0x10001, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) EXPECT_EQ(loader::ImageHolds(image.data(), c.end), c.held) << std::hex << c.end;
    const std::vector<uint8_t> headerless = Image(0x1000, 0x10000);
    EXPECT_FALSE(loader::ImageHolds(headerless.data(), 1));
}

}   // namespace
