// The fourteen register stubs, run through the register-state harness: each
// sets its one register from the zero area and keeps the others and the flags.
#include <gtest/gtest.h>

#include <set>

#include "PluginFixture.h"

namespace lootglance::testing {
namespace {

// The order must match the array in Get, which indexes by these values.
enum Reg { EAX, ECX, EDX, EBX, ESI, EDI, EBP };

uint32_t Get(const sim::Regs& r, Reg which) {
    const uint32_t all[] = {r.eax, r.ecx, r.edx, r.ebx, r.esi, r.edi, r.ebp};
    return all[which];
}

// Allocates the zero area and publishes it through gZeroArea, which the stubs read. With
// gClientPatched false, TearDown's ClearPluginState releases it.
class Stubs : public PluginTest {
protected:
    uint8_t* area = nullptr;
    // The area's address as a 32-bit register value. Every expected result is built from it.
    uint32_t base = 0;
    void SetUp() override {
        PluginTest::SetUp();
        gZeroArea = plat::AllocateArea(kZeroAreaSize);
        ASSERT_NE(gZeroArea, nullptr);
        area = static_cast<uint8_t*>(gZeroArea);
        base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(area));
    }
    void Put(uint32_t offset, uint32_t value) { std::memcpy(area + offset, &value, 4); }
};

TEST_F(Stubs, EachSetsOnlyItsRegisterAndKeepsTheFlags) {
    // Values the tests place in the area where each stub must read.
    Put(0x100, 0x51515151);   // S1: base + eax
    Put(0x308, 0x52A52A52);   // A2: base + 8 + edx
    Put(0x208, 0x52B52B52);   // B2: base + 8 + ecx
    Put(0x104, 0x53535353);   // S3: base + 4 + eax
    Put(0x20C, 0x54545454);   // S4: base + 0xC + ecx
    sim::Regs in;
    in.eax = 0x100, in.ecx = 0x200, in.edx = 0x300, in.ebx = 0x11111111;
    in.esi = 0x400, in.edi = 0x22222222, in.ebp = 0x500;

    struct Case {
        StubFamily family;
        int index;
        Reg out;
        uint32_t expected;
    };
    // Index 0 returns base in eax, and index 6 sets esi to base + 0x118. Index 5 differs by
    // family: A adds base to esi, and B adds base to ebp.
    const Case cases[] = {
        {StubFamily::A, 0, EAX, base},         {StubFamily::B, 0, EAX, base},
        {StubFamily::A, 1, EAX, 0x51515151},   {StubFamily::B, 1, EAX, 0x51515151},
        {StubFamily::A, 2, EAX, 0x52A52A52},   {StubFamily::B, 2, EAX, 0x52B52B52},
        {StubFamily::A, 3, EAX, 0x53535353},   {StubFamily::B, 3, EAX, 0x53535353},
        {StubFamily::A, 4, EAX, 0x54545454},   {StubFamily::B, 4, EAX, 0x54545454},
        {StubFamily::A, 5, ESI, 0x400 + base}, {StubFamily::B, 5, EBP, 0x500 + base},
        {StubFamily::A, 6, ESI, base + 0x118}, {StubFamily::B, 6, ESI, base + 0x118},
    };
    constexpr uint32_t kStatusFlags = 0x8D5;   // CF PF AF ZF SF OF
    for (const Case& c : cases) {
        // 0x202 has all six status flags clear, while 0xAD7 & 0x8D5 = 0x8D5 has all six set. So
        // the flags are checked in both states.
        for (uint32_t flags : {0x202u, 0xAD7u}) {
            SCOPED_TRACE(::testing::Message()
                         << (c.family == StubFamily::A ? "A" : "B") << c.index << " flags " << std::hex << flags);
            const sim::CallOutcome out = sim::CallWithRegisters(RegisterStub(c.family, c.index), in, {}, 4, flags);
            for (Reg r : {EAX, ECX, EDX, EBX, ESI, EDI, EBP}) {
                const uint32_t want = r == c.out ? c.expected : Get(in, r);
                EXPECT_EQ(Get(out.regs, r), want) << "register " << r;
            }
            EXPECT_EQ(out.eflags & kStatusFlags, flags & kStatusFlags);
            // The stub removes no argument bytes from the stack.
            EXPECT_EQ(out.bytesRemoved, 0);
        }
    }
}

TEST_F(Stubs, UnwrittenAreaReadsZeroForAnyIndexInsideIt) {
    // The offset of the area's last dword. The cases below shift the inputs so each stub's read
    // lands on it, for example A2 with edx = last - 8 reads base + 8 + last - 8.
    const uint32_t last = kZeroAreaSize - 4;
    struct Case {
        StubFamily family;
        int index;
        sim::Regs in;
    };
    auto regs = [](uint32_t eax, uint32_t ecx, uint32_t edx) {
        sim::Regs r;
        r.eax = eax, r.ecx = ecx, r.edx = edx;
        return r;
    };
    // Besides the last dword, the inputs include unaligned offsets (7, 9, 0x1235, 0x40001). Each
    // still reads zero while it stays inside the area.
    const Case cases[] = {
        {StubFamily::A, 1, regs(0, 0, 0)},        {StubFamily::A, 1, regs(last, 0, 0)},
        {StubFamily::B, 1, regs(0x7FFFC, 0, 0)},  {StubFamily::A, 2, regs(7, 0, last - 8)},
        {StubFamily::B, 2, regs(7, last - 8, 0)}, {StubFamily::A, 3, regs(last - 4, 0, 0)},
        {StubFamily::B, 3, regs(0x1235, 0, 0)},   {StubFamily::A, 4, regs(9, last - 0xC, 0)},
        {StubFamily::B, 4, regs(9, 0x40001, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " eax " << c.in.eax << " ecx " << c.in.ecx);
        EXPECT_EQ(sim::CallWithRegisters(RegisterStub(c.family, c.index), c.in, {}, 4).regs.eax, 0u);
    }
}

// Each family's indices 0 to kStubCount - 1 give a distinct non-null stub. An index outside that
// range returns nullptr.
TEST(StubTable, FourteenDistinctEntriesAndNoneOutOfRange) {
    std::set<const void*> seen;
    for (StubFamily f : {StubFamily::A, StubFamily::B})
        for (int k = 0; k < kStubCount; ++k) seen.insert(RegisterStub(f, k));
    EXPECT_EQ(seen.size(), 14u);
    EXPECT_EQ(seen.count(nullptr), 0u);
    EXPECT_EQ(RegisterStub(StubFamily::A, 7), nullptr);
    EXPECT_EQ(RegisterStub(StubFamily::B, -1), nullptr);
}

}   // namespace
}   // namespace lootglance::testing
