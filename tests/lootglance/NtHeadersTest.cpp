// Finding a module's NT headers from its base, on plain buffers and on
// images with unreadable pages.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "PluginFixture.h"
#include "lootglance/NtHeaders.h"

namespace lootglance::testing {
namespace {

// Each case edits a buffer that starts with valid headers. A found result must point at the offset
// stored at 0x3C and carry 0x4550, "PE\0\0" read little-endian.
TEST(GetNtHeaders, ByteBuffers) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> edit;
        bool found;
    };
    const Case cases[] = {
        {"good headers", [](auto&) {}, true},
        {"no MZ",
         [](auto& b) {
             // The two letters are swapped, not missing.
             b[0] = 'Z';
             b[1] = 'M';
         },
         false},
        {"MZ in the wrong case", [](auto& b) { b[1] = 'z'; }, false},
        {"bad PE letters", [](auto& b) { b[kNtOffset + 1] = 'X'; }, false},
        {"PE without the two zero bytes", [](auto& b) { b[kNtOffset + 3] = 1; }, false},
        {"headers at another offset",
         [](auto& b) {
             // Moves the headers: the new offset goes into e_lfanew at 0x3C, and only the
             // signature is copied. 0x180 + 0xF8 still fits in the 0x400 buffer.
             const uint32_t at = 0x180;
             std::memcpy(b.data() + 0x3C, &at, 4);
             std::memcpy(b.data() + at, "PE\0\0", 4);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(0x400, 0xAB);
        WriteHeaders(buffer.data(), 0x45EE);
        c.edit(buffer);
        const NtHeaders* headers = GetNtHeaders(buffer.data());
        if (!c.found) {
            EXPECT_EQ(headers, nullptr);
            continue;
        }
        ASSERT_NE(headers, nullptr);
        const uint32_t at = ReadU32(buffer.data() + 0x3C);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(headers), buffer.data() + at);
        EXPECT_EQ(headers->signature, 0x4550u);
    }
}

TEST(GetNtHeaders, NullBase) { EXPECT_EQ(GetNtHeaders(nullptr), nullptr); }

TEST(GetNtHeaders, ReadsTheEntryPointOfTheOptionalHeader) {
    std::vector<uint8_t> buffer(0x400, 0);
    WriteHeaders(buffer.data(), 0xC1C1D);
    const NtHeaders* headers = GetNtHeaders(buffer.data());
    ASSERT_NE(headers, nullptr);
    EXPECT_EQ(headers->addressOfEntryPoint, 0xC1C1Du);
}

class UnreadableHeaders : public PluginTest {
protected:
    static constexpr size_t kPage = 0x1000;
    uint8_t* base = nullptr;
    void SetUp() override {
        PluginTest::SetUp();
        // A two-page module from the simulator, with valid headers written into its first page.
        base = sim::AddModule("Probe.dll", 2 * kPage).base;
        WriteHeaders(base, 0x45DE);
    }
};

TEST_F(UnreadableHeaders, DosHeaderOnANoAccessPage) {
    sim::SetPageProtection(base, kPage, plat::kPageNoAccess);
    EXPECT_EQ(GetNtHeaders(base), nullptr);
    sim::SetPageProtection(base, kPage, plat::kPageReadWrite);
}

TEST_F(UnreadableHeaders, NtHeadersRunningIntoANoAccessPage) {
    // 0xF8 bytes from here cross into the second page.
    const uint32_t at = kPage - 0x80;
    std::memcpy(base + 0x3C, &at, 4);
    std::memcpy(base + at, "PE\0\0", 4);
    ASSERT_NE(GetNtHeaders(base), nullptr);
    sim::SetPageProtection(base + kPage, kPage, plat::kPageNoAccess);
    EXPECT_EQ(GetNtHeaders(base), nullptr);
    sim::SetPageProtection(base + kPage, kPage, plat::kPageReadWrite);
}

TEST_F(UnreadableHeaders, NtHeaderOffsetPointingPastTheImage) {
    sim::SetPageProtection(base + kPage, kPage, plat::kPageNoAccess);
    // Both offsets start on the no-access second page, so even the signature cannot be read.
    for (uint32_t at : {uint32_t(kPage), uint32_t(kPage + 0x10)}) {
        std::memcpy(base + 0x3C, &at, 4);
        EXPECT_EQ(GetNtHeaders(base), nullptr) << at;
    }
    sim::SetPageProtection(base + kPage, kPage, plat::kPageReadWrite);
}

}   // namespace
}   // namespace lootglance::testing
