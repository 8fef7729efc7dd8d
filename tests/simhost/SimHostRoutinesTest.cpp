/*
 * Checks the harness that enters code with chosen registers, stack words, entry alignment and
 * flags. It reports eax, the restored registers and the stack bytes the callee removed. Recorders
 * are routines that log each call and return a set value or a handler's result, popping a set
 * number of bytes; calls into them count as host code. Compiled functions in four 32-bit
 * conventions and a double formatter check these reports, and the jump written by PlaceRoutine is
 * read back by hand.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "simhost/SimHostTest.h"

namespace {

// The callee pops its three arguments, 12 bytes: 1 + 2*2 + 3*3 = 14.
int __attribute__((stdcall)) StdcallSum(int a, int b, int c) { return a + 2 * b + 3 * c; }
// The caller pops, so 0 bytes are removed: 50 - 8 = 42.
int CdeclSum(int a, int b) { return a - b; }
// a and b arrive in ecx and edx, and c on the stack, which the callee pops (4 bytes). With ecx 1,
// edx 2 and stack word 3 the result is 123.
int __attribute__((fastcall)) FastcallSum(int a, int b, int c) { return a * 100 + b * 10 + c; }
// The three arguments arrive in eax, edx and ecx in that order, with nothing on the stack. eax 1,
// ecx 2 and edx 4 give a=1, b=4, c=2.
int __attribute__((regparm(3))) RegparmSum(int a, int b, int c) { return a ^ b ^ c; }

// Formats a double: the SSE code and the library call need an aligned stack,
// which own code must arrange itself when the host enters with 4-byte alignment.
int FormatsDouble(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value / 4.0);
    return text[0] == '2' && text[1] == '.' && text[2] == '5' ? 1 : 0;
}

// A distinct pattern per register, in the order eax, ecx, edx, ebx, esi, edi, ebp, so a swapped or
// clobbered register shows.
constexpr sim::Regs kInput{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666, 0x77777777};

}   // namespace

using RoutinesTest = SimHostTest;

TEST_F(RoutinesTest, RecorderAtAnOffsetIsReachedThroughAPlainCall) {
    sim::Module& game = sim::AddModule("D2GAME.dll", 0x100000);
    sim::Recorder recorder(0xCAFE, 12, 4);
    // The name's case differs from the registration, and the site is the module base plus the
    // offset.
    void* site = sim::PlaceRoutine("D2Game.dll", 0x2CCB9, recorder.entry());
    ASSERT_EQ(site, game.base + 0x2CCB9);

    // Entered with esp % 16 == 4 and the carry flag set in eflags.
    const sim::CallOutcome out = sim::CallWithRegisters(site, kInput, {101, 102, 103, 104}, 4, 0x202 | 0x1);
    ASSERT_EQ(recorder.calls().size(), 1u);
    const sim::RecordedCall& call = recorder.last();
    EXPECT_EQ(call.regs.eax, kInput.eax);
    EXPECT_EQ(call.regs.ecx, kInput.ecx);
    EXPECT_EQ(call.regs.edx, kInput.edx);
    EXPECT_EQ(call.regs.ebx, kInput.ebx);
    EXPECT_EQ(call.regs.esi, kInput.esi);
    EXPECT_EQ(call.regs.edi, kInput.edi);
    EXPECT_EQ(call.regs.ebp, kInput.ebp);
    EXPECT_EQ(call.eflags & 0x1, 0x1u);   // the carry flag came through
    // The routine sees exactly the entry alignment asked for.
    EXPECT_EQ(call.esp % 16, 4u);
    EXPECT_EQ(call.stack, (std::vector<uint32_t>{101, 102, 103, 104}));

    EXPECT_EQ(out.regs.eax, 0xCAFEu);
    EXPECT_EQ(out.bytesRemoved, 12);
    // ebx, esi, edi and ebp come back as they went in.
    EXPECT_EQ(out.regs.ebx, kInput.ebx);
    EXPECT_EQ(out.regs.esi, kInput.esi);
    EXPECT_EQ(out.regs.edi, kInput.edi);
    EXPECT_EQ(out.regs.ebp, kInput.ebp);
}

TEST_F(RoutinesTest, RecorderHandlerComputesTheResult) {
    sim::Recorder recorder;
    // With ecx 40 and stack word 2 the handler returns 42. No pop count was set, so nothing is
    // removed until setPopBytes.
    recorder.setHandler([](const sim::RecordedCall& call) { return call.regs.ecx + call.stack[0]; });
    const sim::CallOutcome out = sim::CallWithRegisters(recorder.entry(), {0, 40}, {2});
    EXPECT_EQ(out.regs.eax, 42u);
    EXPECT_EQ(out.bytesRemoved, 0);
    recorder.setPopBytes(4);
    EXPECT_EQ(sim::CallWithRegisters(recorder.entry(), {0, 1}, {1}).bytesRemoved, 4);
    EXPECT_EQ(recorder.calls().size(), 2u);
}

// A recorder's handler runs as host code; an own-code scope inside it (a
// callback into own code) is not, and the depth comes back after each.
TEST_F(RoutinesTest, RecorderCallsRunAsHostCodeAndOwnCodeScopesLeaveIt) {
    // Expected depths: 1 in the outer handler, 2 in the inner one called from it, 0 inside the
    // own-code scope, and 1 again after it.
    sim::Recorder outer, inner;
    std::vector<int> seen;
    inner.setHandler([&](const sim::RecordedCall&) {
        seen.push_back(sim::HostCodeDepth());
        return 0u;
    });
    outer.setHandler([&](const sim::RecordedCall&) {
        seen.push_back(sim::HostCodeDepth());
        // Called as a plain function pointer, not through CallWithRegisters, and the depth still
        // rises.
        reinterpret_cast<uint32_t (*)()>(inner.entry())();   // a host routine calling another
        {
            sim::OwnCodeScope own;
            seen.push_back(sim::HostCodeDepth());
        }
        seen.push_back(sim::HostCodeDepth());
        return 0u;
    });
    EXPECT_EQ(sim::HostCodeDepth(), 0);
    sim::CallWithRegisters(outer.entry(), {}, {});
    EXPECT_EQ(sim::HostCodeDepth(), 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

struct ConventionCase {
    const char* name;
    const void* code;
    sim::Regs regs;
    std::vector<uint32_t> stack;
    uint32_t expectedEax;
    int32_t expectedRemoved;
};

TEST_F(RoutinesTest, HarnessReportsRemovedBytesAndPreservedRegisters) {
    const ConventionCase cases[] = {
        {"stdcall", reinterpret_cast<const void*>(&StdcallSum), kInput, {1, 2, 3}, 14, 12},
        {"cdecl", reinterpret_cast<const void*>(&CdeclSum), kInput, {50, 8}, 42, 0},
        {"fastcall", reinterpret_cast<const void*>(&FastcallSum), {0, 1, 2, 0x44, 0x55, 0x66, 0x77}, {3}, 123, 4},
        {"regparm", reinterpret_cast<const void*>(&RegparmSum), {1, 2, 4, 0x44, 0x55, 0x66, 0x77}, {}, 1 ^ 4 ^ 2, 0},
    };
    for (const ConventionCase& c : cases) {
        // Each convention is tried at two entry alignments, and the results must not depend on
        // them.
        for (uint32_t mod : {12u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + " entered at esp%16=" + std::to_string(mod));
            const sim::CallOutcome out = sim::CallWithRegisters(c.code, c.regs, c.stack, mod);
            EXPECT_EQ(out.regs.eax, c.expectedEax);
            EXPECT_EQ(out.bytesRemoved, c.expectedRemoved);
            EXPECT_EQ(out.regs.ebx, c.regs.ebx);
            EXPECT_EQ(out.regs.esi, c.regs.esi);
            EXPECT_EQ(out.regs.edi, c.regs.edi);
            EXPECT_EQ(out.regs.ebp, c.regs.ebp);
        }
    }
}

TEST_F(RoutinesTest, OwnCodeRunsWhenEnteredWithFourByteAlignment) {
    // Own code must get its result at each of the four alignments a 4-byte-aligned entry can have.
    for (uint32_t mod : {0u, 4u, 8u, 12u}) {
        SCOPED_TRACE(mod);
        EXPECT_EQ(sim::CallWithRegisters(reinterpret_cast<const void*>(&FormatsDouble), {}, {10}, mod).regs.eax, 1u);
    }
}

TEST_F(RoutinesTest, PlaceJumpWritesARelativeJump) {
    sim::Module& module = sim::AddModule("D2COMMON.dll", 0x1000);
    sim::PlaceRoutine("D2COMMON.dll", 0x100, module.base + 0x40);
    EXPECT_EQ(module.base[0x100], 0xE9);
    int32_t rel;
    std::memcpy(&rel, module.base + 0x101, 4);
    // A five-byte relative jump: the displacement counts from the end of the instruction, 0x40 -
    // (0x100 + 5).
    EXPECT_EQ(rel, 0x40 - 0x105);
    // Five bytes at 0xFFE would run past the 0x1000-byte image, and an unregistered module throws
    // as well.
    EXPECT_THROW(sim::PlaceRoutine("D2COMMON.dll", 0xFFE, module.base), std::logic_error);
    EXPECT_THROW(sim::PlaceRoutine("Unknown.dll", 0x10, module.base), std::logic_error);
}
