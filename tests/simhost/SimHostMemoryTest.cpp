/*
 * Checks the sim's memory layer. A protection change over a range spanning pages reports the old
 * protection, applies to each page and is logged, and protection is enforced by the real pages. An
 * injected protection failure fires once, leaving the old-protection output untouched. The
 * opened-bytes write step honours injected corruption and stopping addresses, and refuses ranges
 * that include an unwritable page.
 */
#include <cstring>

#include "platform/CodeWriteSteps.h"
#include "platform/Platform.h"
#include "simhost/SimHostTest.h"

using MemoryTest = SimHostTest;

TEST_F(MemoryTest, ProtectionChangeReportsAndRestoresTheOldProtection) {
    sim::Module& module = sim::AddModule("D2GAME.dll", 0x4000);
    // Four bytes at 0x1FFE reach 0x2001, so the change must cover the pages at 0x1000 and 0x2000.
    uint8_t* site = module.base + 0x1FFE;   // straddles two pages
    sim::SetPageProtection(module.base, module.size, plat::kPageExecuteRead);

    uint32_t old = 0;
    ASSERT_TRUE(plat::ChangeProtection(site, 4, plat::kPageExecuteReadWrite, &old));
    EXPECT_EQ(old, plat::kPageExecuteRead);
    EXPECT_EQ(sim::PageProtection(site), plat::kPageExecuteReadWrite);
    EXPECT_EQ(sim::PageProtection(site + 3), plat::kPageExecuteReadWrite);
    const uint32_t value = 0xDEADBEEF;
    std::memcpy(site, &value, 4);   // writable now: no fault

    // Restoring with a null old-protection pointer is accepted.
    ASSERT_TRUE(plat::ChangeProtection(site, 4, old, nullptr));
    EXPECT_EQ(sim::PageProtection(site), plat::kPageExecuteRead);
    EXPECT_EQ(sim::PageProtection(site + 3), plat::kPageExecuteRead);
    ASSERT_EQ(sim::ProtectionLog().size(), 2u);
    EXPECT_EQ(sim::ProtectionLog()[1].newProtection, plat::kPageExecuteRead);
    EXPECT_EQ(std::memcmp(site, &value, 4), 0);
}

TEST_F(MemoryTest, ReadOnlyPagesReallyRefuseWrites) {
    sim::Module& module = sim::AddModule("D2GAME.dll", 0x1000);
    // Only one byte is named, yet the write to byte 8 faults: protection applies to whole pages,
    // and the fault kills the death-test child.
    sim::SetPageProtection(module.base, 1, plat::kPageExecuteRead);
    EXPECT_DEATH({ module.base[8] = 1; }, "");
}

TEST_F(MemoryTest, InjectedProtectionFailure) {
    sim::Module& module = sim::AddModule("D2CLIENT.dll", 0x2000);
    // The failure covers 0x100 and fires once. The change of four bytes from 0xFE (0xFE to 0x101)
    // overlaps it; the repeat succeeds, and 0x200 lies outside it.
    sim::FailProtectionChange(module.base + 0x100, 1, 1);
    uint32_t old = 0x77;
    EXPECT_FALSE(plat::ChangeProtection(module.base + 0xFE, 4, plat::kPageExecuteReadWrite, &old));
    EXPECT_EQ(old, 0x77u);   // untouched on failure
    EXPECT_FALSE(sim::ProtectionLog().back().succeeded);
    EXPECT_TRUE(plat::ChangeProtection(module.base + 0xFE, 4, plat::kPageExecuteReadWrite, &old));   // only once
    EXPECT_TRUE(plat::ChangeProtection(module.base + 0x200, 4, plat::kPageExecuteReadWrite, &old));
}

TEST_F(MemoryTest, ProcessMemoryWriteAndItsInjectedFailures) {
    sim::Module& module = sim::AddModule("D2CLIENT.dll", 0x2000);
    const uint8_t bytes[4] = {1, 2, 3, 4};

    // A corrupted byte is still reported as success, so WriteOpenedBytes does not read back. The
    // bytes beside it land as given.
    sim::CorruptWritesAt(module.base + 0x12);
    EXPECT_TRUE(plat::steps::WriteOpenedBytes(module.base + 0x10, bytes, 4));
    EXPECT_EQ(module.base[0x11], 2);
    EXPECT_NE(module.base[0x12], 3);   // landed altered
    EXPECT_TRUE(plat::steps::WriteOpenedBytes(module.base + 0x20, bytes, 4));
    EXPECT_EQ(std::memcmp(module.base + 0x20, bytes, 4), 0);

    // A failing write stops at its address, once.
    sim::FailWritesAt(module.base + 0x42);
    EXPECT_FALSE(plat::steps::WriteOpenedBytes(module.base + 0x40, bytes, 4));
    EXPECT_EQ(module.base[0x40], 1);
    EXPECT_EQ(module.base[0x41], 2);
    EXPECT_EQ(module.base[0x42], 0);
    EXPECT_EQ(module.base[0x43], 0);
    EXPECT_TRUE(plat::steps::WriteOpenedBytes(module.base + 0x40, bytes, 4));

    // Pages that do not allow writing are refused whole, without a fault.
    sim::SetPageProtection(module.base + 0x1000, 1, plat::kPageExecuteRead);
    EXPECT_FALSE(plat::steps::WriteOpenedBytes(module.base + 0xFFE, bytes, 4));
    EXPECT_EQ(module.base[0xFFE], 0);
}
