// The appliers' walk rules on the simulated host: stop and skip rules,
// relative values, fills, protection handling, read-back failures, sites that
// go in whole or not at all, and the log lines of a stopped walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/PatchAppliers.h"
#include "morvane/binding/PatchRows.h"
#include "simhost/SimHostTest.h"
#include "tests/morvane/binding/BindingTestSupport.h"

namespace mrvn {
namespace {

// The walk stops here and reports success; records after it are not applied.
constexpr PatchRecord kEnd{kEndOfPatchTable, 0, 0, 0, 0};

class PatchApplierTest : public SimHostTest {
protected:
    // D2CLIENT is present with 0x4000 bytes and D2CMP is registered absent. LoadGameModules runs
    // after both, so kD2Client records reach client and kD2CMP records are skipped.
    void SetUp() override {
        SimHostTest::SetUp();
        client = sim::AddModule("D2CLIENT.dll", 0x4000).base;            // row 0
        sim::AddModule("D2CMP.dll", 0x1000, sim::ModuleState::Absent);   // row 1
        LoadGameModules();
    }
    // Reads through memcpy because patched offsets such as 0xFFF are not aligned.
    uint32_t Dword(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, client + offset, 4);
        return v;
    }
    // The 32-bit address of client + offset, as relative records and the protection log hold it.
    uint32_t Address(uint32_t offset) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(client + offset));
    }
    uint8_t* client = nullptr;
};

// result is what ApplyPatchTable returns: 1 when the walk reaches the end record, 0 when it stops
// early.
struct WalkCase {
    const char* name;
    std::vector<PatchRecord> table;
    int result;
    std::vector<std::pair<uint32_t, uint8_t>> bytes;   // offset, expected byte afterwards
};

TEST_F(PatchApplierTest, WalkRules) {
    // Records are {module, offset, data, relative, size}. Size 0 writes data as four bytes, and
    // size n fills n bytes with data's low byte. In the overlap case, the 43-byte fill covers
    // 0x300..0x32A, E8 replaces 0x300, and 0xC085 at 0x305 writes 85 C0 00 00. The 0x90 fill
    // survives at 0x301 and 0x309.
    const std::vector<WalkCase> cases = {
        {"a value record writes its four bytes little-endian",
         {{kD2Client, 0x100, 0x11223344, 0, 0}, kEnd},
         1,
         {{0x100, 0x44}, {0x101, 0x33}, {0x102, 0x22}, {0x103, 0x11}, {0x104, 0}}},
        {"a fill record writes size copies of the data's low byte only",
         {{kD2Client, 0x200, 0xABCD12EB, 0, 3}, kEnd},
         1,
         {{0x1FF, 0}, {0x200, 0xEB}, {0x201, 0xEB}, {0x202, 0xEB}, {0x203, 0}}},
        {"the third record naming module 30 stops the walk after the first two",
         {{kD2Client, 0x10, 1, 0, 1},
          {kD2Client, 0x11, 2, 0, 1},
          {30, 0x12, 3, 0, 1},
          {kD2Client, 0x13, 4, 0, 1},
          kEnd},
         0,
         {{0x10, 1}, {0x11, 2}, {0x12, 0}, {0x13, 0}}},
        {"a negative module id stops the walk",
         {{-1, 0x10, 1, 0, 1}, {kD2Client, 0x11, 2, 0, 1}, kEnd},
         0,
         {{0x11, 0}}},
        {"an offset of 0 stops the walk",
         {{kD2Client, 0, 1, 0, 1}, {kD2Client, 0x11, 2, 0, 1}, kEnd},
         0,
         {{0x0, 0}, {0x11, 0}}},
        {"a record for an absent module is skipped and the next one applied",
         {{kD2CMP, 0x10, 1, 0, 1}, {kD2Client, 0x11, 2, 0, 1}, kEnd},
         1,
         {{0x11, 2}}},
        {"a fill of more than 1,024 bytes stops the walk and writes nothing",
         {{kD2Client, 0x1000, 0x90, 0, 1025}, {kD2Client, 0x11, 2, 0, 1}, kEnd},
         0,
         {{0x1000, 0}, {0x11, 0}}},
        {"a fill of exactly 1,024 bytes is written",
         {{kD2Client, 0x1000, 0x90, 0, 1024}, kEnd},
         1,
         {{0x1000, 0x90}, {0x13FF, 0x90}, {0x1400, 0}}},
        {"later records win where two write the same bytes",
         {{kD2Client, 0x300, 0x90, 0, 43}, {kD2Client, 0x300, 0xE8, 0, 1}, {kD2Client, 0x305, 0xC085, 0, 0}, kEnd},
         1,
         {{0x300, 0xE8},
          {0x301, 0x90},
          {0x305, 0x85},
          {0x306, 0xC0},
          {0x307, 0},
          {0x308, 0},
          {0x309, 0x90},
          {0x32A, 0x90},
          {0x32B, 0}}},
        {"records after the end record are not applied",
         {{kD2Client, 0x10, 1, 0, 1}, kEnd, {kD2Client, 0x11, 2, 0, 1}},
         1,
         {{0x10, 1}, {0x11, 0}}},
        {"a table without an end record reports an early stop", {{kD2Client, 0x10, 1, 0, 1}}, 0, {{0x10, 1}}},
    };
    // client is zeroed before each case, so no case sees another's bytes.
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(client, 0, 0x4000);
        EXPECT_EQ(ApplyPatchTable(c.table), c.result);
        for (auto [offset, byte] : c.bytes) EXPECT_EQ(client[offset], byte) << "at +0x" << std::hex << offset;
    }
}

// A relative record writes the target minus the address just past its four bytes. At 0x50 that is
// target - (Address(0x50) + 4).
TEST_F(PatchApplierTest, RelativeRecordsWriteDisplacementFromEndOfTheirFourBytes) {
    const uint32_t target = 0x6FA01234;
    const std::vector<PatchRecord> table = {{kD2Client, 0x50, target, 1, 0}, kEnd};
    ASSERT_EQ(ApplyPatchTable(table), 1);
    EXPECT_EQ(Dword(0x50), target - (Address(0x50) + 4));

    // An E8 fill followed by a relative record at the next byte forms a call of the target.
    const std::vector<PatchRecord> call = {
        {kD2Client, 0x80, 0xE8, 0, 1}, {kD2Client, 0x81, Address(0x2000), 1, 0}, kEnd};
    ASSERT_EQ(ApplyPatchTable(call), 1);
    EXPECT_EQ(client[0x80], 0xE8);
    // The opener is at 0x80 and rel32 at 0x81..0x84, so the call ends at 0x85, and 0x85 plus the
    // displacement lands on the target.
    EXPECT_EQ(Address(0x85) + Dword(0x81), Address(0x2000));
}

// A walk opens each page it writes once, with the like pages after it, and
// puts the old protection back when it ends: not two changes per record.
TEST_F(PatchApplierTest, OldProtectionComesBackAfterTheWalkWithOneChangePerRunOfPages) {
    // Pages 0 and 1 are execute-read; page 2 is read-write. The records touch page 0 (0x100,
    // 0x180) and page 1 (0x1200).
    sim::SetPageProtection(client, 0x4000, plat::kPageExecuteRead);
    sim::SetPageProtection(client + 0x2000, 0x1000, plat::kPageReadWrite);   // a data page after two code pages
    const std::vector<PatchRecord> table = {
        {kD2Client, 0x100, 0x12345678, 0, 0}, {kD2Client, 0x1200, 0x90, 0, 8}, {kD2Client, 0x180, 0xAA, 0, 2}, kEnd};
    ASSERT_EQ(ApplyPatchTable(table), 1);
    EXPECT_EQ(Dword(0x100), 0x12345678u);
    EXPECT_EQ(client[0x1207], 0x90);
    EXPECT_EQ(client[0x181], 0xAA);
    EXPECT_EQ(sim::PageProtection(client + 0x100), plat::kPageExecuteRead);
    EXPECT_EQ(sim::PageProtection(client + 0x1200), plat::kPageExecuteRead);

    const auto& log = sim::ProtectionLog();
    // The first record opens both like code pages in one 0x2000 change from address 0, stopping at
    // the differing data page. The later records need no change, and one change restores both
    // pages.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].address, Address(0));   // both code pages open at the first record
    EXPECT_EQ(log[0].size, 0x2000u);
    EXPECT_EQ(log[0].newProtection, plat::kPageExecuteReadWrite);
    EXPECT_EQ(log[1].address, Address(0));   // and back in one change
    EXPECT_EQ(log[1].size, 0x2000u);
    EXPECT_EQ(log[1].newProtection, plat::kPageExecuteRead);
    EXPECT_EQ(sim::PageProtection(client + 0x2000), plat::kPageReadWrite);
}

// The four-byte fill at 0x100 reads back wrong at 0x102, so the walk returns 0. The earlier record
// at 0x10 stays, 0x200 is never written, and execute-read is put back.
TEST_F(PatchApplierTest, WriteThatDoesNotReadBackStopsTheWalkAndRestoresProtection) {
    sim::SetPageProtection(client, 0x4000, plat::kPageExecuteRead);
    sim::CorruptWritesAt(client + 0x102);
    const std::vector<PatchRecord> table = {
        {kD2Client, 0x10, 0xAA, 0, 1}, {kD2Client, 0x100, 0x90, 0, 4}, {kD2Client, 0x200, 0xBB, 0, 1}, kEnd};
    EXPECT_EQ(ApplyPatchTable(table), 0);
    EXPECT_EQ(client[0x10], 0xAA);
    EXPECT_EQ(client[0x200], 0);
    EXPECT_EQ(sim::PageProtection(client + 0x100), plat::kPageExecuteRead);
    EXPECT_EQ(sim::ProtectionLog().back().newProtection, plat::kPageExecuteRead);
}

// The record whose page cannot be opened stops the walk, as a record whose
// own change failed did: nothing of it is written, nothing after it, even on
// a page that is open already.
TEST_F(PatchApplierTest, FailedProtectionChangeWritesNothingAndStopsTheWalk) {
    // Changing protection over 0x1100..0x1103 fails, so the record there is not written, nor is
    // the one at 0x200, while the fill at 0x10 stays.
    sim::SetPageProtection(client, 0x4000, plat::kPageExecuteRead);
    sim::FailProtectionChange(client + 0x1100, 4);
    const std::vector<PatchRecord> table = {
        {kD2Client, 0x10, 0xAA, 0, 1}, {kD2Client, 0x1100, 0x12345678, 0, 0}, {kD2Client, 0x200, 0xBB, 0, 1}, kEnd};
    EXPECT_EQ(ApplyPatchTable(table), 0);
    EXPECT_EQ(client[0x10], 0xAA);
    EXPECT_EQ(Dword(0x1100), 0u);
    EXPECT_EQ(client[0x200], 0);
    EXPECT_EQ(sim::PageProtection(client + 0x10), plat::kPageExecuteRead);
}

// Used only for its address, as the new call's target.
void SiteTarget() {}

// Three sites of the main table as BuildPatchTable gives them: a byte fill, a
// new call (opener, rel32, no-operation fill after it) and a byte fill. A
// failure inside the call's site must take back what the site had written and
// stop the walk; the site before stays, the one after is not written. The
// call's site straddles two pages, so that its rel32 needs a page of its own
// opened after the opener was written.
TEST_F(PatchApplierTest, AFailureInsideASiteTakesTheWholeSiteBackAndNamesTheRecord) {
    // The opener at 0xFFE, the rel32 at 0xFFF..0x1002 and the no-operation fill at 0x1003..0x1005
    // all end with 0xFFE and make up one site. The rel32 crosses the 0x1000 page boundary.
    const PatchRow rows[] = {
        ByteFill(kD2Client, 0x100, 0xAA),
        CallOpener(kD2Client, 0xFFE, 0xFFE),
        NewCallToOwn(kD2Client, 0xFFF, Code(&SiteTarget), 0xFFE),
        NopFill(kD2Client, 0x1003, 3, 0xFFE),
        ByteFill(kD2Client, 0x1500, 0xBB),
    };
    struct Case {
        const char* name;
        void (*arrange)(uint8_t* client);
        const char* record;   // what the log line must name
        const char* why;
    };
    // Each case makes a different record of the call's site fail. why counts how many of that
    // site's records came before it and were taken back: only the opener for the rel32, and the
    // opener and rel32 for the fill.
    const Case cases[] = {
        {"the rel32's protection change fails", [](uint8_t* c) { sim::FailProtectionChange(c + 0x1000, 3); },
         "D2Client.dll+0xFFF (new call to an own function) not applied: protection change failed",
         "1 earlier record(s) taken back"},
        {"the fill after the call stops part-way", [](uint8_t* c) { sim::FailWritesAt(c + 0x1004); },
         "D2Client.dll+0x1003 (no-operation fill) not applied: write did not complete",
         "2 earlier record(s) taken back"},
        {"the rel32 does not read back", [](uint8_t* c) { sim::CorruptWritesAt(c + 0x1001); },
         "D2Client.dll+0xFFF (new call to an own function) not applied: bytes did not read back",
         "1 earlier record(s) taken back"},
    };
    std::vector<PatchRecordOrigin> origins;
    const std::vector<PatchRecord> table = BuildPatchTable(rows, &origins);
    // One origin for each of the five rows, which is what lets the walk name the failing record
    // and group the site.
    ASSERT_EQ(origins.size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is opened to fill it with 0xCC and then closed again, so every case starts from
        // the same bytes and protection.
        sim::SetPageProtection(client, 0x4000, plat::kPageReadWrite);
        std::memset(client, 0xCC, 0x4000);
        sim::SetPageProtection(client, 0x4000, plat::kPageExecuteRead);
        c.arrange(client);
        test::LogCapture log;
        PatchWalk walk;

        EXPECT_EQ(ApplyPatchTable(table, origins, &walk), 0);

        EXPECT_EQ(client[0x100], 0xAA);
        // The whole site, 0xFFE..0x1005, is back to 0xCC whichever of its records failed.
        for (uint32_t at = 0xFFE; at < 0x1006; ++at) EXPECT_EQ(client[at], 0xCC) << "at +0x" << std::hex << at;
        EXPECT_EQ(client[0x1500], 0xCC);
        // Only the first byte fill counts as applied; taken-back records do not.
        EXPECT_EQ(walk.applied, 1u);
        EXPECT_EQ(sim::PageProtection(client + 0xFFE), plat::kPageExecuteRead);
        EXPECT_EQ(sim::PageProtection(client + 0x1000), plat::kPageExecuteRead);
        // The log line names module+offset, the record kind and the reason after this prefix.
        EXPECT_NE(log.Text().find(std::string("error|Main patch table: ") + c.record), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(c.why), std::string::npos) << log.Text();
    }
}

// With no origins, the opener and the rel32 are separate sites, so the written E8 at 0xFFE is
// kept, and the log calls the failing record rel32.
TEST_F(PatchApplierTest, WithoutOriginsEachRecordIsItsOwnSite) {
    // The same opener and rel32 as raw records, across a page boundary: the
    // opener stays when the rel32's page cannot be opened.
    sim::FailProtectionChange(client + 0x1000, 3);
    const std::vector<PatchRecord> table = {
        {kD2Client, 0xFFE, 0xE8, 0, 1}, {kD2Client, 0xFFF, Address(0x2000), 1, 0}, kEnd};
    test::LogCapture log;
    EXPECT_EQ(ApplyPatchTable(table), 0);
    EXPECT_EQ(client[0xFFE], 0xE8);
    EXPECT_EQ(Dword(0xFFF), 0u);
    EXPECT_NE(log.Text().find("D2Client.dll+0xFFF (rel32) not applied"), std::string::npos) << log.Text();
}

// The D2CMP record is skipped for its absent module, and the other two are applied. The walk
// reaches the end record, so it returns 1.
TEST_F(PatchApplierTest, ACountOfAppliedAndSkippedRecords) {
    const std::vector<PatchRecord> table = {
        {kD2Client, 0x10, 1, 0, 1}, {kD2CMP, 0x10, 1, 0, 1}, {kD2Client, 0x20, 0x1234, 0, 0}, kEnd};
    PatchWalk walk;
    EXPECT_EQ(ApplyPatchTable(table, {}, &walk), 1);
    EXPECT_EQ(walk.applied, 2u);
    EXPECT_EQ(walk.skipped, 1u);
}

// Only bytes.size() elements are copied, and count is set on its own, so a case can make count
// differ from the list's length.
BytePatchRecord ByteRecord(int32_t module, uint32_t offset, std::vector<int32_t> bytes, uint32_t count) {
    BytePatchRecord record{module, offset, {}, count};
    for (size_t i = 0; i < bytes.size(); ++i) record.bytes[i] = bytes[i];
    return record;
}

// Byte records are {module, offset, bytes, count}. Only each element's low 8 bits are written, so
// 0x1E9 gives E9 and -0x70 gives 0x90.
TEST_F(PatchApplierTest, ByteStringWalkRules) {
    const BytePatchRecord end{kEndOfPatchTable, 0, {}, 0};
    struct ByteCase {
        const char* name;
        std::vector<BytePatchRecord> table;
        int result;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;
    };
    const std::vector<ByteCase> cases = {
        {"count bytes are written from the low 8 bits of each element",
         {ByteRecord(kD2Client, 0x40, {0x1E9, -0x70, 0x1E}, 3), end},
         1,
         {{0x40, 0xE9}, {0x41, 0x90}, {0x42, 0x1E}, {0x43, 0}}},
        {"only the first count elements are written",
         {ByteRecord(kD2Client, 0x40, {1, 2, 3, 4}, 2), end},
         1,
         {{0x41, 2}, {0x42, 0}}},
        {"an absent module is skipped",
         {ByteRecord(kD2CMP, 0x40, {1}, 1), ByteRecord(kD2Client, 0x50, {7}, 1), end},
         1,
         {{0x50, 7}}},
        {"module 27 ends the table", {end, ByteRecord(kD2Client, 0x50, {7}, 1)}, 1, {{0x50, 0}}},
        {"module 30 stops the walk",
         {ByteRecord(30, 0x40, {1}, 1), ByteRecord(kD2Client, 0x50, {7}, 1), end},
         0,
         {{0x50, 0}}},
        {"an offset of 0 stops the walk", {ByteRecord(kD2Client, 0, {1}, 1), end}, 0, {{0, 0}}},
        {"a count of 0 stops the walk",
         {ByteRecord(kD2Client, 0x40, {1}, 0), ByteRecord(kD2Client, 0x50, {7}, 1), end},
         0,
         {{0x50, 0}}},
        {"a count above 256 stops the walk", {ByteRecord(kD2Client, 0x40, {1}, 257), end}, 0, {{0x40, 0}}},
        {"a count of 256 is written",
         {ByteRecord(kD2Client, 0x400, std::vector<int32_t>(256, 0xCC), 256), end},
         1,
         {{0x4FF, 0xCC}, {0x500, 0}}},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(client, 0, 0x4000);
        EXPECT_EQ(ApplyBytePatchTable(c.table), c.result);
        for (auto [offset, byte] : c.bytes) EXPECT_EQ(client[offset], byte) << "at +0x" << std::hex << offset;
    }
}

// Two separate walks are run. First, a read-back failure at 0x41 stops the walk before 0x80 and
// puts execute-read back. Then a failed protection change at 0x90 leaves both 0x90 and 0xA0
// unwritten.
TEST_F(PatchApplierTest, ByteStringFailuresStopTheWalkWithProtectionRestored) {
    const BytePatchRecord end{kEndOfPatchTable, 0, {}, 0};
    sim::SetPageProtection(client, 0x4000, plat::kPageExecuteRead);
    sim::CorruptWritesAt(client + 0x41);
    std::vector<BytePatchRecord> table = {ByteRecord(kD2Client, 0x40, {1, 2}, 2), ByteRecord(kD2Client, 0x80, {3}, 1),
                                          end};
    EXPECT_EQ(ApplyBytePatchTable(table), 0);
    EXPECT_EQ(client[0x80], 0);
    EXPECT_EQ(sim::PageProtection(client + 0x40), plat::kPageExecuteRead);

    sim::FailProtectionChange(client + 0x90, 1);
    table = {ByteRecord(kD2Client, 0x90, {5}, 1), ByteRecord(kD2Client, 0xA0, {6}, 1), end};
    EXPECT_EQ(ApplyBytePatchTable(table), 0);
    EXPECT_EQ(client[0x90], 0);
    EXPECT_EQ(client[0xA0], 0);
}

}   // namespace
}   // namespace mrvn
