/*
 * Checks the byte-string patch table in three ways. First, the shape of its rows and their total
 * size. Second, that no row touches a byte the main patch table writes. Third, on simulated host
 * images, that ApplyBytePatchTable writes exactly the listed bytes. The apply fixture selects game
 * version 0 and adds the host images before any test runs, and sets the version back to -1 in
 * TearDown so later tests start without a version.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "morvane/binding/BytePatchTable.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "morvane/core/GameVersion.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHostTest.h"
#include "tests/morvane/binding/PatchHostImages.h"

namespace mrvn {
namespace {

using namespace mrvn::testing;

TEST(BytePatchTable, ShapeOfTheTable) {
    uint32_t bytes = 0;
    // kBytePatchCount counts only the real rows; the slot at index kBytePatchCount holds the end
    // marker, checked below, so the loop stops before it.
    for (size_t i = 0; i < kBytePatchCount; ++i) {
        const BytePatchRecord& record = gBytePatchTable[i];
        EXPECT_GE(record.module, 0);
        EXPECT_LT(record.module, kGameModuleCount);
        EXPECT_NE(record.offset, 0u);
        EXPECT_GE(record.count, 1u);
        EXPECT_LE(record.count, kMaxByteCount);
        bytes += record.count;
    }
    // This is the sum of every row's count, so adding, removing or resizing any row changes it.
    EXPECT_EQ(bytes, 186u);
    EXPECT_EQ(gBytePatchTable[kBytePatchCount].module, kEndOfPatchTable);
    EXPECT_EQ(gBytePatchTable.front().module, kD2Launch);
    EXPECT_EQ(gBytePatchTable.front().offset, 0x16DECu);
    EXPECT_EQ(gBytePatchTable[kBytePatchCount - 1].module, kD2Common);
    EXPECT_EQ(gBytePatchTable[kBytePatchCount - 1].offset, 0x82CB5u);
}

// The byte-string table runs after the main table and must not undo any of it.
TEST(BytePatchTable, WritesNoByteOfTheMainTable) {
    for (size_t i = 0; i < kBytePatchCount; ++i) {
        const BytePatchRecord& record = gBytePatchTable[i];
        // Two byte ranges in one module overlap exactly when each starts before the other ends;
        // e.g. a byte row at 0x100 with count 4 and a main row at 0x103 of length 2 collide, since
        // 0x103 < 0x104 and 0x100 < 0x105.
        for (const PatchRow& row : PatchRows())
            EXPECT_FALSE(row.module == record.module && row.offset < record.offset + record.count &&
                         record.offset < row.offset + row.length())
                << "byte record " << i << " and main row +0x" << std::hex << row.offset;
    }
}

class BytePatchApplyTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        SetGameVersionForTests(0);
        AddHostImages();
    }
    void TearDown() override {
        SetGameVersionForTests(-1);
        SimHostTest::TearDown();
    }
};

TEST_F(BytePatchApplyTest, WritesExactlyTheListedBytes) {
    uint8_t* launch = Base(kD2Launch) + 0x16DEC;
    // One guard byte before and one after the seven written bytes (1 + 7 + 1 = 9) are set to 0xCC;
    // the expected vector starts and ends with 0xCC, so a write outside the row fails the
    // comparison.
    std::memset(launch - 1, 0xCC, 9);
    ASSERT_EQ(ApplyBytePatchTable(), 1);

    const std::vector<uint8_t> jump = {0xCC, 0xE9, 0x1E, 0x00, 0x00, 0x00, 0x90, 0x90, 0xCC};
    EXPECT_EQ(std::vector<uint8_t>(launch - 1, launch + 8), jump);

    struct Expected {
        GameModule module;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    const Expected expected[] = {
        {kD2Game, 0x29CB0, {0xC3, 0x90, 0x90, 0x90, 0x90, 0x90, 0x00}},
        {kD2Client, 0x3E745, {0x31, 0xC0, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x00}},
        {kD2Client, 0xA05AA, {0x00, 0x20, 0x4E, 0x00}},
        {kD2Client, 0x99758, {0xC8, 0x00}},
        {kD2Game, 0xDE66C, {0x02}},
        {kD2Game, 0xDE675, {0x00, 0x02}},
    };
    // Each list is compared from the row's offset for exactly its own length.
    for (const Expected& e : expected) {
        const uint8_t* at = Base(e.module) + e.offset;
        EXPECT_EQ(std::vector<uint8_t>(at, at + e.bytes.size()), e.bytes) << std::hex << e.offset;
    }
    const uint8_t* fill = Base(kD2Common) + 0x82CB5;
    // The last row writes 30 fill bytes; fill[30] must still read zero, showing the write stopped
    // at its count.
    EXPECT_EQ(std::count(fill, fill + 30, 0x90), 30);
    EXPECT_EQ(fill[30], 0);
}

}   // namespace
}   // namespace mrvn
