// Thunks must be invisible: a call through a thunk reaches the host routine
// exactly as a direct call would, on the binding call and on every later one.
#include <atomic>
#include <barrier>
#include <thread>
#include <utility>
#include <vector>

#include "morvane/binding/ResolverModules.h"
#include "morvane/binding/ThunkStub.h"
#include "morvane/core/CallingConventions.h"
#include "tests/morvane/binding/BindingTestSupport.h"

// Thunks of the tests' own, built by the same stub as the catalogue's.
namespace mrvn::acc {
// Each initializer gives a slot starting at 0, meaning unbound, then the module index and one
// value per game version. Version 1 takes the second value, as VersionSelectsTheSecondValue shows,
// and a 0 for a version means no value at all. The asm labels fix the symbol names so the stub
// macro and other translation units can name these objects.
constinit HostAccessor TestThunkOffset asm("mrvn_acc_TestThunkOffset") = {
    0, static_cast<int32_t>(ResolverModule::D2GAME), {0x1230, 0x4560}, "TestThunkOffset", AccessorKind::Thunk};
constinit HostAccessor TestThunkOrdinal asm("mrvn_acc_TestThunkOrdinal") = {
    0, static_cast<int32_t>(ResolverModule::D2COMMON), {-10005, -10777}, "TestThunkOrdinal", AccessorKind::Thunk};
constinit HostAccessor TestThunkOldOnly asm("mrvn_acc_TestThunkOldOnly") = {
    0, static_cast<int32_t>(ResolverModule::D2GAME), {0x2340, 0}, "TestThunkOldOnly", AccessorKind::Thunk};
}   // namespace mrvn::acc
// Each stub emits an entry function named mrvn_thunk_entry_ followed by the accessor's name; the
// constants below take those entries' addresses.
MRVN_THUNK_STUB(TestThunkOffset)
MRVN_THUNK_STUB(TestThunkOrdinal)
MRVN_THUNK_STUB(TestThunkOldOnly)
// The same stub for the same host routine, compiled with --coverage
// (InstrumentedThunk.cpp).
namespace mrvn::acc {
// The asm labels must match those of the definitions in the instrumented translation unit, or this
// declaration and the entry below do not link to it.
extern HostAccessor TestThunkInstrumented asm("mrvn_acc_TestThunkInstrumented");
}
// The entry's real symbol is the asm label; the C++ name here only lets the test take its address.
void mrvn_thunk_entry_TestThunkInstrumented() asm("TestThunkInstrumented");

namespace mrvn::test {
namespace {

const void* const kOffsetThunk = reinterpret_cast<const void*>(&mrvn_thunk_entry_TestThunkOffset);
const void* const kOrdinalThunk = reinterpret_cast<const void*>(&mrvn_thunk_entry_TestThunkOrdinal);
const void* const kOldOnlyThunk = reinterpret_cast<const void*>(&mrvn_thunk_entry_TestThunkOldOnly);
// These are compared by address in the parameterised test to tell the plain thunk from the
// instrumented one in the trace.
const void* const kInstrumentedThunk = reinterpret_cast<const void*>(&mrvn_thunk_entry_TestThunkInstrumented);

// Arithmetic flags and the direction flag.
constexpr uint32_t kFlagMask = 0x0CD5;

// Covers every general register but esp. Callers check esp on its own because, at the host's
// entry, it shows whether the thunk left anything on the stack.
void ExpectSameRegs(const sim::Regs& a, const sim::Regs& b, const char* what) {
    EXPECT_EQ(a.eax, b.eax) << what;
    EXPECT_EQ(a.ecx, b.ecx) << what;
    EXPECT_EQ(a.edx, b.edx) << what;
    EXPECT_EQ(a.ebx, b.ebx) << what;
    EXPECT_EQ(a.esi, b.esi) << what;
    EXPECT_EQ(a.edi, b.edi) << what;
    EXPECT_EQ(a.ebp, b.ebp) << what;
}

// Compares what the host routine saw on entry. An equal esp and an equal return address mean the
// thunk left nothing of its own between the caller and the host.
void ExpectSameCall(const sim::RecordedCall& direct, const sim::RecordedCall& thunked, size_t argumentWords,
                    const char* what) {
    ExpectSameRegs(direct.regs, thunked.regs, what);
    EXPECT_EQ(direct.eflags & kFlagMask, thunked.eflags & kFlagMask) << what;
    EXPECT_EQ(direct.esp, thunked.esp) << what;
    EXPECT_EQ(direct.returnAddress, thunked.returnAddress) << what;
    // The caller's arguments; the words above them are stale stack.
    ASSERT_GE(direct.stack.size(), argumentWords);
    // The thunked side uses at(), so a recording with too few words fails the test instead of
    // reading past its vector.
    for (size_t i = 0; i < argumentWords; ++i) EXPECT_EQ(direct.stack[i], thunked.stack.at(i)) << what;
}

// Compares the state after return; bytesRemoved is how many argument bytes the callee popped, so a
// thunk that changed the pop count fails here.
void ExpectSameOutcome(const sim::CallOutcome& direct, const sim::CallOutcome& thunked, const char* what) {
    ExpectSameRegs(direct.regs, thunked.regs, what);
    EXPECT_EQ(direct.eflags & kFlagMask, thunked.eflags & kFlagMask) << what;
    EXPECT_EQ(direct.bytesRemoved, thunked.bytesRemoved) << what;
}

// The test thunks are not catalogue rows, so UnbindAllForTests does not reach
// them: unbind them here, or a later test jumps into an earlier test's
// unmapped module.
class ThunkTest : public BindingTest {
protected:
    // A slot of 0 means unbound, so each test's first call through a thunk binds it afresh.
    void SetUp() override {
        BindingTest::SetUp();
        for (HostAccessor* accessor :
             {&acc::TestThunkOffset, &acc::TestThunkOrdinal, &acc::TestThunkOldOnly, &acc::TestThunkInstrumented})
            std::atomic_ref<uintptr_t>(accessor->slot).store(0);
    }
};

TEST_F(ThunkTest, CallsThroughTheThunkMatchDirectCallsOnTheBindingCallAndAfter) {
    struct Case {
        const char* what;
        sim::Regs regs;
        std::vector<uint32_t> stack;
        uint32_t eflags;
        uint32_t popBytes;
        uint32_t entryEspMod16;
    };
    // The cases vary the register contents, the flags, the callee's pop count and the stack
    // alignment at entry (esp mod 16 of 4, 12 and 8). This way a thunk that clobbered a register
    // or a flag, or that realigned the stack, shows up in at least one case.
    const Case cases[] = {
        {"stack arguments, callee pops, all flags set",
         {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666, 0x77777777},
         {1, 2, 3, 4},
         0x0ED7,
         12,
         4},
        {"register arguments in ecx and edx, caller pops, no flags",
         {0xA0A0A0A0, 0x0000ECEC, 0x0000EDED, 0xB0B0B0B0, 0xC0C0C0C0, 0xD0D0D0D0, 0xE0E0E0E0},
         {},
         0x0202,
         0,
         12},
        {"argument in eax plus one on the stack, mixed flags",
         {0x000000EA, 0xFFFFFFFF, 0, 0x80000000, 1, 0xDEADBEEF, 0x12345678},
         {0xFEEDFACE, 0},
         0x0A83,
         4,
         8},
    };
    // The plain thunk, and the one compiled with --coverage.
    const std::pair<const void*, HostAccessor*> thunks[] = {{kOffsetThunk, &acc::TestThunkOffset},
                                                            {kInstrumentedThunk, &acc::TestThunkInstrumented}};
    for (const auto& [thunk, accessor] : thunks) {
        for (const Case& c : cases) {
            SCOPED_TRACE(thunk == kOffsetThunk ? "plain thunk" : "thunk compiled with --coverage");
            // Each iteration rebuilds the host and clears this accessor's slot, so the second call
            // below is really the binding call and not an already-bound one.
            sim::Reset();
            UnbindAllForTests();
            std::atomic_ref<uintptr_t>(accessor->slot).store(0);
            sim::Module& game = sim::AddModule("D2GAME.dll", 0x10000);
            // The recorder answers eax 0xC0FFEE00 and pops popBytes, which the last two checks use
            // to prove the outcome came from the host.
            sim::Recorder host(0xC0FFEE00, c.popBytes);
            sim::PlaceRoutine("D2GAME.dll", 0x1230, host.entry());
            const void* site = game.base + 0x1230;

            // The direct call is the reference. The first thunk call finds the slot at 0 and binds
            // it, and the second goes through the bound slot.
            const sim::CallOutcome direct = sim::CallWithRegisters(site, c.regs, c.stack, c.entryEspMod16, c.eflags);
            const sim::CallOutcome binding = sim::CallWithRegisters(thunk, c.regs, c.stack, c.entryEspMod16, c.eflags);
            EXPECT_EQ(accessor->slot, reinterpret_cast<uintptr_t>(site)) << c.what;
            const sim::CallOutcome bound = sim::CallWithRegisters(thunk, c.regs, c.stack, c.entryEspMod16, c.eflags);

            // The recorder holds the calls in order: index 0 is direct, 1 is binding and 2 is
            // bound.
            ASSERT_EQ(host.calls().size(), 3u) << c.what;
            ExpectSameCall(host.calls()[0], host.calls()[1], c.stack.size(), c.what);
            ExpectSameCall(host.calls()[0], host.calls()[2], c.stack.size(), c.what);
            // The inputs themselves reached the host, not only equal garbage.
            ExpectSameRegs(host.calls()[1].regs, c.regs, c.what);
            EXPECT_EQ(host.calls()[1].eflags & kFlagMask, c.eflags & kFlagMask) << c.what;
            for (size_t i = 0; i < c.stack.size(); ++i) EXPECT_EQ(host.calls()[1].stack.at(i), c.stack[i]) << c.what;

            ExpectSameOutcome(direct, binding, c.what);
            ExpectSameOutcome(direct, bound, c.what);
            EXPECT_EQ(binding.regs.eax, 0xC0FFEE00u) << c.what;
            EXPECT_EQ(binding.bytesRemoved, static_cast<int32_t>(c.popBytes)) << c.what;
        }
    }
}

// The thunk's version-0 value is -10005, so it binds to ordinal 10005 of a module that is only
// Loadable. After the export moves, the thunk still reaches the first routine, unlike
// ResolveGameAddress, which sees the move.
TEST_F(ThunkTest, BindsOnceAndNeverLooksTheAddressUpAgain) {
    sim::AddModule("D2COMMON.dll", 0x10000, sim::ModuleState::Loadable);
    sim::Recorder first(1), second(2);
    sim::SetExport("D2COMMON.dll", 10005, first.entry());

    EXPECT_EQ(acc::TestThunkOrdinal.slot, 0u);
    // Recorder(1) answers 1 in eax, so the result shows which routine ran.
    EXPECT_EQ(sim::CallWithRegisters(kOrdinalThunk, {}, {}).regs.eax, 1u);
    EXPECT_EQ(sim::FindModule("D2COMMON.dll")->loadCalls, 1) << "the first call loads the module";
    EXPECT_EQ(acc::TestThunkOrdinal.slot, reinterpret_cast<uintptr_t>(first.entry()));

    sim::SetExport("D2COMMON.dll", 10005, second.entry());
    EXPECT_EQ(sim::CallWithRegisters(kOrdinalThunk, {}, {}).regs.eax, 1u);
    EXPECT_EQ(first.calls().size(), 2u);
    EXPECT_TRUE(second.calls().empty());
    EXPECT_EQ(sim::FindModule("D2COMMON.dll")->loadCalls, 1);
}

// HostCall gives the thunk entry a typed calling convention. Fastcall puts the first two ints in
// ecx and edx, with no stack arguments to pop. regparm(1) with stdcall puts the first int in eax
// and the second on the stack, so the host must pop 4 bytes.
TEST_F(ThunkTest, TypedCallsPassRegisterArgumentsUnchanged) {
    sim::AddModule("D2GAME.dll", 0x10000);
    sim::Recorder host(0x5A5A, 0);
    sim::PlaceRoutine("D2GAME.dll", 0x1230, host.entry());

    host.setPopBytes(0);
    HostCall<int MRVN_FASTCALL(int, int)> (&mrvn_thunk_entry_TestThunkOffset)(0x0ECC, 0x0EDD);
    EXPECT_EQ(host.last().regs.ecx, 0x0ECCu);
    EXPECT_EQ(host.last().regs.edx, 0x0EDDu);

    host.setPopBytes(4);
    const int result =
        HostCall<int MRVN_REGPARM(1) MRVN_STDCALL(int, int)>(&mrvn_thunk_entry_TestThunkOffset)(0x0EAA, 0x57AC);
    EXPECT_EQ(host.last().regs.eax, 0x0EAAu);
    EXPECT_EQ(host.last().stack.at(0), 0x57ACu);
    EXPECT_EQ(result, 0x5A5A);
}

// With version 1 the accessor's second value, 0x4560, is used; nothing is placed at 0x1230, so
// binding must not use the first value.
TEST_F(ThunkTest, VersionSelectsTheSecondValue) {
    SetGameVersionForTests(1);
    sim::Module& game = sim::AddModule("D2GAME.dll", 0x10000);
    sim::Recorder host(7);
    sim::PlaceRoutine("D2GAME.dll", 0x4560, host.entry());
    EXPECT_EQ(sim::CallWithRegisters(kOffsetThunk, {}, {}).regs.eax, 7u);
    EXPECT_EQ(acc::TestThunkOffset.slot, reinterpret_cast<uintptr_t>(game.base + 0x4560));
}

// BoundAddress binds the slot and returns the address without running the host routine.
TEST_F(ThunkTest, BoundAddressBindsWithoutCalling) {
    sim::Module& game = sim::AddModule("D2GAME.dll", 0x10000);
    sim::Recorder host;
    sim::PlaceRoutine("D2GAME.dll", 0x1230, host.entry());
    EXPECT_EQ(BoundAddress(acc::TestThunkOffset), reinterpret_cast<uintptr_t>(game.base + 0x1230));
    EXPECT_TRUE(host.calls().empty());
}

// Atomic because eight threads increment it at once in the race test.
std::atomic<int> gDoubleCalls{0};
int MRVN_STDCALL DoubleIt(int value) {
    gDoubleCalls.fetch_add(1);
    return value * 2;
}

// The barrier releases all eight threads together, so several first calls meet an unbound slot.
// All 400 calls must reach DoubleIt with the right result, and the slot must end at the site.
TEST_F(ThunkTest, ThreadsRacingOnTheFirstCallAllReachTheHostRoutine) {
    sim::Module& game = sim::AddModule("D2GAME.dll", 0x10000);
    sim::PlaceRoutine("D2GAME.dll", 0x1230, reinterpret_cast<const void*>(&DoubleIt));
    auto* const call = HostCall<int MRVN_STDCALL(int)>(&mrvn_thunk_entry_TestThunkOffset);
    gDoubleCalls = 0;

    constexpr int kThreads = 8, kCalls = 50;
    std::barrier start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kCalls; ++i) {
                // t * 1000 + i is distinct for each call (t < 8, i < 50), so a result doubled from
                // another thread's argument counts as wrong.
                if (call(t * 1000 + i) != 2 * (t * 1000 + i)) wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(gDoubleCalls.load(), kThreads * kCalls);
    EXPECT_EQ(acc::TestThunkOffset.slot, reinterpret_cast<uintptr_t>(game.base + 0x1230));
}

using ThunkDeathTest = ThunkTest;

// EXPECT_EXIT runs the call in a child process, and LogToStderr sends the fatal message to the
// stderr that the regex is matched against. The module is loaded but exports no 10005. After
// sim::Reset, D2GAME.dll is not registered at all, so the offset thunk cannot load it.
TEST_F(ThunkDeathTest, AnAddressThatCannotBeBoundIsNeverCalled) {
    sim::AddModule("D2COMMON.dll", 0x10000);
    EXPECT_EXIT((LogToStderr(), sim::CallWithRegisters(kOrdinalThunk, {}, {})), EndedByFatalError,
                "TestThunkOrdinal \\(D2COMMON\\.dll, ordinal 10005\\).*no such export");

    sim::Reset();
    EXPECT_EXIT((LogToStderr(), sim::CallWithRegisters(kOffsetThunk, {}, {})), EndedByFatalError,
                "TestThunkOffset \\(D2GAME\\.dll, offset 0x1230\\).*cannot be loaded");
}

// The old-only thunk's version-1 value is 0, and that must end in a fatal error naming the version
// rather than binding to the module base plus 0.
TEST_F(ThunkDeathTest, AVersionWithoutAValueNeverMeansTheModuleBase) {
    SetGameVersionForTests(1);
    sim::AddModule("D2GAME.dll", 0x10000);
    EXPECT_EXIT((LogToStderr(), sim::CallWithRegisters(kOldOnlyThunk, {}, {})), EndedByFatalError,
                "TestThunkOldOnly \\(D2GAME\\.dll, no value\\) for game version 1\\.0\\.13\\.64");
}

}   // namespace
}   // namespace mrvn::test
