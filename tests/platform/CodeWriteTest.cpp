// The checked code write over the simulated host's steps: every outcome, what
// it leaves in memory, and the protection and cache steps around it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Platform.h"
#include "simhost/SimHostTest.h"

namespace {

// Gives each test a three-page D2GAME.dll image (0x3000 bytes at 4096 per page) filled with 0xCC
// and set to execute-read. Any byte the write must not touch still reads 0xCC afterwards, and
// WriteCode has to open the protection itself.
class CodeWriteTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        base = sim::AddModule("D2GAME.dll", 0x3000).base;
        std::memset(base, 0xCC, 0x3000);
        sim::SetPageProtection(base, 0x3000, plat::kPageExecuteRead);
    }
    uint8_t* base = nullptr;
};

// One outcome of WriteCode. arrange injects the failure at the write site before the call; the
// other fields give the expected result code, which bytes end up at the site, and the protection
// both pages must show afterwards.
struct Case {
    const char* name;
    void (*arrange)(uint8_t* site);
    plat::CodeWrite result;
    bool bytesNew;   // the new bytes are in place; otherwise the old ones are
    // Not checked for kNotRestored, where the test only requires the new bytes to have landed.
    uint32_t protectionAfter;
};

TEST_F(CodeWriteTest, EachOutcomeLeavesWholeBytesAndTheOldProtection) {
    constexpr uint32_t kExecuteWriteCopy = 0x80;   // a protection the sim cannot put back
    const Case cases[] = {
        {"every step succeeds", [](uint8_t*) {}, plat::CodeWrite::kWritten, true, plat::kPageExecuteRead},
        {"the protection cannot be opened", [](uint8_t* site) { sim::FailProtectionChange(site, 8); },
         plat::CodeWrite::kNotOpened, false, plat::kPageExecuteRead},
        {"the write stops part-way", [](uint8_t* site) { sim::FailWritesAt(site + 5); }, plat::CodeWrite::kWriteFailed,
         false, plat::kPageExecuteRead},
        {"one byte does not read back", [](uint8_t* site) { sim::CorruptWritesAt(site + 3); },
         plat::CodeWrite::kDiffers, false, plat::kPageExecuteRead},
        {"the byte does not read back after the put-back either",
         [](uint8_t* site) { sim::CorruptWritesAt(site + 3, 2); }, plat::CodeWrite::kDamaged, false,
         plat::kPageExecuteRead},
        {"the old protection cannot be put back",
         [](uint8_t* site) { sim::SetPageProtection(site, 8, kExecuteWriteCopy); }, plat::CodeWrite::kNotRestored, true,
         plat::kPageExecuteReadWrite},
    };
    const uint8_t bytes[8] = {0xE8, 0x11, 0x22, 0x33, 0x44, 0x90, 0x90, 0x90};
    const uint8_t old[8] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    // The eight bytes run from 0xFFC to 0x1003, four on each page, so both opening and restoring
    // must cover both pages.
    uint8_t* site = base + 0xFFC;   // straddles two pages
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a refilled execute-read image, because an earlier case may have
        // left new bytes or an open protection behind. The image is made read-write first because
        // the refill is a plain memset.
        sim::SetPageProtection(base, 0x3000, plat::kPageReadWrite);
        std::memset(base, 0xCC, 0x3000);
        sim::SetPageProtection(base, 0x3000, plat::kPageExecuteRead);
        c.arrange(site);
        // The flush list keeps growing across cases, so each case counts only the flushes added
        // after this point.
        const size_t flushes = sim::InstructionCacheFlushes().size();

        EXPECT_EQ(plat::WriteCode(site, bytes, sizeof bytes), c.result) << plat::Describe(c.result);
        EXPECT_EQ(plat::BytesWritten(c.result), c.bytesNew);
        // CorruptWritesAt(site + 3, 2) alters byte 3 on both the write and the put-back of the old
        // bytes. Every other byte is back to 0xCC and byte 3 alone differs.
        if (c.result == plat::CodeWrite::kDamaged) {
            EXPECT_EQ(std::memcmp(site, old, 3), 0);   // put back, but for the byte that never reads right
            EXPECT_NE(site[3], 0xCC);
            EXPECT_EQ(std::memcmp(site + 4, old, 4), 0);
        } else {
            EXPECT_EQ(std::memcmp(site, c.bytesNew ? bytes : old, sizeof bytes), 0);
        }
        // The bytes just outside the eight-byte range stay untouched in every outcome.
        EXPECT_EQ(site[-1], 0xCC);
        EXPECT_EQ(site[8], 0xCC);
        if (c.result != plat::CodeWrite::kNotRestored) {
            EXPECT_EQ(sim::PageProtection(site), c.protectionAfter);
            EXPECT_EQ(sim::PageProtection(site + 7), c.protectionAfter);
        }
        // Only kNotOpened stops before anything is written, so it alone adds no flush. Every other
        // outcome, failed ones included, flushes exactly the site and its eight bytes once.
        if (c.result == plat::CodeWrite::kNotOpened) {
            EXPECT_EQ(sim::InstructionCacheFlushes().size(), flushes);   // nothing changed
        } else {
            ASSERT_EQ(sim::InstructionCacheFlushes().size(), flushes + 1);
            EXPECT_EQ(sim::InstructionCacheFlushes().back().address, reinterpret_cast<uintptr_t>(site));
            EXPECT_EQ(sim::InstructionCacheFlushes().back().size, sizeof bytes);
        }
    }
}

// ProtectionLog holds none of the fixture's SetPageProtection calls, so a plain success logs
// exactly two changes. The first opens the four requested bytes to execute-read-write, with no
// rounding to a page range; the second puts execute-read back.
TEST_F(CodeWriteTest, OpensExactlyTheRangeAndPutsTheOldProtectionBack) {
    const uint32_t value = 0x12345678;
    ASSERT_EQ(plat::WriteCode(base + 0x1010, &value, 4), plat::CodeWrite::kWritten);
    const auto& log = sim::ProtectionLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].address, reinterpret_cast<uintptr_t>(base + 0x1010));
    EXPECT_EQ(log[0].size, 4u);
    EXPECT_EQ(log[0].newProtection, plat::kPageExecuteReadWrite);
    EXPECT_EQ(log[1].newProtection, plat::kPageExecuteRead);
    EXPECT_TRUE(log[1].succeeded);
}

// One byte over kMaxCodeWrite is refused with kTooLong before any protection change or write.
// Exactly kMaxCodeWrite bytes are written in full, and the next byte keeps its fill.
TEST_F(CodeWriteTest, LongerThanTheLimitTouchesNothing) {
    std::vector<uint8_t> bytes(plat::kMaxCodeWrite + 1, 0x90);
    EXPECT_EQ(plat::WriteCode(base, bytes.data(), bytes.size()), plat::CodeWrite::kTooLong);
    EXPECT_EQ(base[0], 0xCC);
    EXPECT_TRUE(sim::ProtectionLog().empty());

    bytes.resize(plat::kMaxCodeWrite);
    EXPECT_EQ(plat::WriteCode(base, bytes.data(), bytes.size()), plat::CodeWrite::kWritten);
    EXPECT_EQ(base[plat::kMaxCodeWrite - 1], 0x90);
    EXPECT_EQ(base[plat::kMaxCodeWrite], 0xCC);
}

}   // namespace
