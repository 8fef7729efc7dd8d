// The series of code writes that opens each page once, with the like pages
// after it: which changes it makes and when, what it puts back, and that
// every write keeps the checks of a single code write.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Platform.h"
#include "simhost/SimHostTest.h"

namespace {

constexpr uint32_t kExecuteWriteCopy = 0x80;   // a protection the sim cannot put back
constexpr uintptr_t kPage = plat::CodeWriteRun::kPageSize;

class CodeWriteRunTest : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        base = sim::AddModule("D2GAME.dll", 4 * kPage).base;
        std::memset(base, 0xCC, 4 * kPage);
        sim::SetPageProtection(base, 4 * kPage, plat::kPageExecuteRead);
    }
    uintptr_t At(uintptr_t offset) const { return reinterpret_cast<uintptr_t>(base) + offset; }
    uint8_t* base = nullptr;
};

const uint8_t kBytes[4] = {0xE8, 0x11, 0x22, 0x33};

TEST_F(CodeWriteRunTest, OpensEachPageOnceAndPutsRunsOfLikePagesBackAtClose) {
    sim::SetPageProtection(base + 2 * kPage, kPage, plat::kPageReadWrite);   // a data page between code pages
    plat::CodeWriteRun run;
    for (uintptr_t offset : {0x1010u, 0x10u, 0x20u, 0x1FF0u, 0x2FFEu})   // the last straddles pages 2 and 3
        EXPECT_EQ(run.Write(base + offset, kBytes, sizeof kBytes), plat::CodeWrite::kWritten) << offset;

    // Page 1 opens alone (page 2 is data); page 0 then alone too, as page 1 is
    // open; pages 2 and 3 differ: each page was opened once.
    const auto& log = sim::ProtectionLog();
    ASSERT_EQ(log.size(), 4u);
    const uintptr_t opened[] = {At(kPage), At(0), At(2 * kPage), At(3 * kPage)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log[i].address, opened[i]) << i;
        EXPECT_EQ(log[i].size, kPage) << i;
        EXPECT_EQ(log[i].newProtection, plat::kPageExecuteReadWrite) << i;
    }
    EXPECT_EQ(sim::PageProtection(base), plat::kPageExecuteReadWrite);   // open until Close

    EXPECT_TRUE(run.Close());
    ASSERT_EQ(log.size(), 7u);   // pages 0-1 in one change, then 2, then 3
    EXPECT_EQ(log[4].address, At(0));
    EXPECT_EQ(log[4].size, 2 * kPage);
    EXPECT_EQ(log[4].newProtection, plat::kPageExecuteRead);
    EXPECT_EQ(log[5].address, At(2 * kPage));
    EXPECT_EQ(log[5].newProtection, plat::kPageReadWrite);
    EXPECT_EQ(log[6].address, At(3 * kPage));
    EXPECT_EQ(log[6].newProtection, plat::kPageExecuteRead);
    for (uintptr_t page = 0; page < 4; ++page)
        EXPECT_EQ(sim::PageProtection(base + page * kPage), page == 2 ? plat::kPageReadWrite : plat::kPageExecuteRead);
    for (uintptr_t offset : {0x1010u, 0x10u, 0x20u, 0x1FF0u, 0x2FFEu})
        EXPECT_EQ(std::memcmp(base + offset, kBytes, sizeof kBytes), 0) << offset;

    EXPECT_TRUE(run.Close());   // nothing left open: no change
    EXPECT_EQ(log.size(), 7u);
}

// The first write into a page opens the like pages after it as well, up to
// the limit and never over a page that is open already; adjacent runs with
// the same old protection go back in one change.
TEST_F(CodeWriteRunTest, OpensTheLikePagesAheadInOneChange) {
    constexpr uintptr_t kPages = plat::CodeWriteRun::kOpenAhead / kPage + 8;
    uint8_t* wide = sim::AddModule("D2CLIENT.dll", kPages * kPage).base;
    sim::SetPageProtection(wide, kPages * kPage, plat::kPageExecuteRead);
    const uintptr_t ahead = plat::CodeWriteRun::kOpenAhead / kPage;
    plat::CodeWriteRun run;
    for (uintptr_t page : {uintptr_t{0}, ahead - 1, ahead + 4, ahead + 1, ahead + 7})
        ASSERT_EQ(run.Write(wide + page * kPage + 8, kBytes, 1), plat::CodeWrite::kWritten) << page;
    const auto& log = sim::ProtectionLog();
    struct Change {
        uintptr_t page, pages;
    };
    // Pages 0 to the limit at once; then from the limit + 4 to the module's
    // end; then the limit + 1 up to that run. Page `ahead` is never opened.
    const Change opened[] = {{0, ahead}, {ahead + 4, 4}, {ahead + 1, 3}};
    ASSERT_EQ(log.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].address, reinterpret_cast<uintptr_t>(wide) + opened[i].page * kPage) << i;
        EXPECT_EQ(log[i].size, opened[i].pages * kPage) << i;
    }
    EXPECT_EQ(sim::PageProtection(wide + ahead * kPage), plat::kPageExecuteRead);
    EXPECT_TRUE(run.Close());
    ASSERT_EQ(log.size(), 5u);   // the first run, then the two adjacent ones together
    EXPECT_EQ(log[3].address, reinterpret_cast<uintptr_t>(wide));
    EXPECT_EQ(log[3].size, ahead * kPage);
    EXPECT_EQ(log[4].address, reinterpret_cast<uintptr_t>(wide) + (ahead + 1) * kPage);
    EXPECT_EQ(log[4].size, 7 * kPage);
    for (uintptr_t page = 0; page < kPages; ++page)
        EXPECT_EQ(sim::PageProtection(wide + page * kPage), plat::kPageExecuteRead) << page;
}

TEST_F(CodeWriteRunTest, AFailedOpenWritesNothingAndThePagesOpenedBeforeStillGoBack) {
    plat::CodeWriteRun run;
    sim::FailProtectionChange(base + kPage);
    ASSERT_EQ(run.Write(base + 0x10, kBytes, sizeof kBytes), plat::CodeWrite::kWritten);
    // Page 0 is open already; page 1 cannot be opened.
    EXPECT_EQ(run.Write(base + kPage - 2, kBytes, sizeof kBytes), plat::CodeWrite::kNotOpened);
    for (int i = -2; i < 2; ++i) EXPECT_EQ(base[kPage + i], 0xCC) << i;
    EXPECT_TRUE(run.Close());
    EXPECT_EQ(sim::PageProtection(base), plat::kPageExecuteRead);
    EXPECT_EQ(sim::PageProtection(base + kPage), plat::kPageExecuteRead);
}

TEST_F(CodeWriteRunTest, EachWriteKeepsTheChecksOfASingleCodeWrite) {
    struct Case {
        const char* name;
        void (*arrange)(uint8_t* site);
        plat::CodeWrite result;
    };
    const Case cases[] = {
        {"the write stops part-way", [](uint8_t* site) { sim::FailWritesAt(site + 2); }, plat::CodeWrite::kWriteFailed},
        {"a byte does not read back", [](uint8_t* site) { sim::CorruptWritesAt(site + 1); }, plat::CodeWrite::kDiffers},
        {"nor after the put-back", [](uint8_t* site) { sim::CorruptWritesAt(site + 1, 2); }, plat::CodeWrite::kDamaged},
    };
    plat::CodeWriteRun run;
    uint8_t* site = base + 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(site);
        const size_t flushes = sim::InstructionCacheFlushes().size();
        EXPECT_EQ(run.Write(site, kBytes, sizeof kBytes), c.result);
        if (c.result != plat::CodeWrite::kDamaged) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(site[i], 0xCC) << i;
        }
        EXPECT_EQ(sim::InstructionCacheFlushes().size(), flushes + 1);
        site += 0x10;
    }
    EXPECT_EQ(run.Write(base, kBytes, plat::kMaxCodeWrite + 1), plat::CodeWrite::kTooLong);
    EXPECT_EQ(sim::ProtectionLog().size(), 1u);   // page 0, opened once for all of them
}

TEST_F(CodeWriteRunTest, CloseTellsOfAPageThatKeepsItsOpenProtection) {
    sim::SetPageProtection(base + kPage, kPage, kExecuteWriteCopy);
    plat::CodeWriteRun run;
    EXPECT_EQ(run.Write(base + 0x10, kBytes, sizeof kBytes), plat::CodeWrite::kWritten);
    EXPECT_EQ(run.Write(base + kPage + 0x10, kBytes, sizeof kBytes), plat::CodeWrite::kWritten);
    EXPECT_FALSE(run.Close());
    EXPECT_EQ(sim::PageProtection(base), plat::kPageExecuteRead);   // the other page went back
    EXPECT_EQ(std::memcmp(base + kPage + 0x10, kBytes, sizeof kBytes), 0);
}

TEST_F(CodeWriteRunTest, MorePagesThanItHoldsAndTheEndOfItsScopeStillPutEveryPageBack) {
    constexpr uintptr_t kPages = 300;
    uint8_t* wide = sim::AddModule("D2CLIENT.dll", kPages * kPage).base;
    // Code and data pages in turn: every page is a run of its own.
    for (uintptr_t page = 0; page < kPages; ++page)
        sim::SetPageProtection(wide + page * kPage, kPage, page % 2 ? plat::kPageReadWrite : plat::kPageExecuteRead);
    {
        plat::CodeWriteRun run;
        for (uintptr_t page = 0; page < kPages; ++page)
            ASSERT_EQ(run.Write(wide + page * kPage + 8, kBytes, 1), plat::CodeWrite::kWritten) << page;
    }
    for (uintptr_t page = 0; page < kPages; ++page) {
        EXPECT_EQ(wide[page * kPage + 8], kBytes[0]) << page;
        EXPECT_EQ(sim::PageProtection(wide + page * kPage), page % 2 ? plat::kPageReadWrite : plat::kPageExecuteRead)
            << page;
    }
    size_t opened = 0;
    for (const sim::ProtectionChange& change : sim::ProtectionLog())
        opened += change.newProtection == plat::kPageExecuteReadWrite;
    EXPECT_EQ(opened, kPages);
}

}   // namespace
