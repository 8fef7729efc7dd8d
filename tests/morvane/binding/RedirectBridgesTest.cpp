// Index-redirect bridges: each stands in for a few replaced D2Client
// instructions and addresses the relocated client array instead of the
// host's. Each runs here as the host runs it: a new call at its site, the
// no-operation fill behind it, then the host's next instruction (a recorder
// that captures what the bridge left in the registers, flags and stack).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "simhost/SimHostTest.h"
#include "tests/morvane/binding/BridgeTestSupport.h"

using namespace bridgetest;

namespace {

constexpr uint32_t kD2ClientSize = 0x100000;

uint32_t SlotAddress(uint32_t index) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(MrvnRelocatedClientArray)) + 4 + 4 * index;
}
uint32_t SpareAddress() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&MrvnRelocatedClientSpare)); }

void WriteRel32(uint8_t* at, const void* target) {
    const int32_t rel = static_cast<int32_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(at + 4));
    std::memcpy(at, &rel, 4);
}

// The patched host code at a site: E8 rel32, the fill, then a jump to `next`.
uint8_t* PlaceSite(const RedirectRow& row, const void* next) {
    uint8_t* call = sim::ModuleBase("D2Client.dll") + row.offset - 1;
    call[0] = 0xE8;
    WriteRel32(call + 1, row.bridge);
    std::memset(call + 5, 0x90, row.fill);
    call[5 + row.fill] = 0xE9;
    WriteRel32(call + 6 + row.fill, next);
    return call;
}

const RedirectRow& RedirectAt(uint32_t offset) {
    for (const auto& row : kRedirectRows)
        if (row.offset == offset) return row;
    throw std::logic_error("no redirect at this site");
}

enum class Index { Edx, Ecx, Eax };
struct RedirectCase {
    uint32_t offset;
    uint8_t fill;
    Index index;            // the register that holds the index
    int slotRegister;       // esi or edi
    int espRegister = -1;   // eax = host esp + espOffset
    uint32_t espOffset = 0;
    int storedByte = -1;   // the byte written at the slot
    bool ebpFromEax = false;
};

class RedirectBridges : public SimHostTest {
protected:
    void SetUp() override {
        SimHostTest::SetUp();
        sim::AddModule("D2Client.dll", kD2ClientSize);
        sim::SetPageProtection(sim::ModuleBase("D2Client.dll"), kD2ClientSize, plat::kPageExecuteReadWrite);
    }
};

}   // namespace

TEST_F(RedirectBridges, EachSiteAddressesTheRelocatedArray) {
    const RedirectCase cases[] = {
        {0x79CAB, 3, Index::Edx, kEsi, kEax, 8},    {0x79D61, 3, Index::Edx, kEsi, kEax, 0x10},
        {0x79E67, 3, Index::Edx, kEsi, kEax, 0x10}, {0x7A1A7, 5, Index::Edx, kEsi, -1, 0, 2},
        {0x7A287, 5, Index::Edx, kEsi, -1, 0, 0},   {0x7A389, 1, Index::Ecx, kEdi, -1, 0, -1, true},
        {0x7A522, 5, Index::Eax, kEsi, -1, 0, 0},
    };
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kRedirectCount));
    // Were the spare the address one past the array, a bound that let that
    // index through would look right.
    ASSERT_NE(SpareAddress(), SlotAddress(kRelocatedLastIndex + 1));
    // Index 0 is byte 4 of the array; 249,998 is its last entry; past it the
    // bridge points at a spare entry rather than past the array.
    const uint32_t indices[] = {0, 1234, kRelocatedLastIndex, kRelocatedLastIndex + 1, 0xFFFFFFFFu};
    for (const auto& c : cases) {
        const RedirectRow& row = RedirectAt(c.offset);
        EXPECT_EQ(row.fill, c.fill);
        EXPECT_STREQ(row.module, "D2Client");
        for (uint32_t index : indices) {
            for (uint32_t flags : {0x202u, 0x202u | kZeroFlag | kSignFlag | 0x1u}) {
                SCOPED_TRACE(::testing::Message()
                             << std::hex << "site 0x" << c.offset << " index 0x" << index << " flags 0x" << flags);
                sim::Recorder next(0, 0, 4);
                uint8_t* site = PlaceSite(row, next.entry());
                sim::Regs in = SentinelRegs();
                RegOf(in, c.index == Index::Edx ? kEdx : c.index == Index::Ecx ? kEcx : kEax) = index;
                const bool inside = index <= kRelocatedLastIndex;
                const uint32_t slot = inside ? SlotAddress(index) : SpareAddress();
                *reinterpret_cast<uint8_t*>(slot) = 0x77;

                // The host reads the word that eax points at: s3 or s5.
                next.setHandler([&c](const sim::RecordedCall& call) {
                    return c.espRegister < 0 ? 0u : *reinterpret_cast<const uint32_t*>(RegOf(call.regs, c.espRegister));
                });

                const sim::CallOutcome out = sim::CallWithRegisters(site, in, {0x51, 0x52, 0x53, 0x54, 0x55}, 4, flags);

                ASSERT_EQ(next.calls().size(), 1u);
                const sim::RecordedCall& at = next.last();
                sim::Regs want = in;
                RegOf(want, c.slotRegister) = slot;
                if (c.espRegister >= 0) RegOf(want, c.espRegister) = at.esp + c.espOffset;
                if (c.ebpFromEax) want.ebp = in.eax;
                for (int r = 0; r < kRegCount; ++r) EXPECT_EQ(RegOf(at.regs, r), RegOf(want, r)) << RegName(r);
                EXPECT_EQ(at.eflags & 0x8D5, flags & 0x8D5) << "the flags are the host's";
                // s1 is the harness's return address, so s3 and s5 are its words 2 and 4.
                if (c.espRegister >= 0) {
                    EXPECT_EQ(out.regs.eax, c.espOffset == 8 ? 0x52u : 0x54u);
                }
                EXPECT_EQ(*reinterpret_cast<uint8_t*>(slot), c.storedByte >= 0 ? c.storedByte : 0x77);
                *reinterpret_cast<uint8_t*>(slot) = 0;
            }
        }
    }
}
