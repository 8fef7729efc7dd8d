// The Windows backend's serialisation of host calls: one recursive lock, and
// for every routine target an entry that takes it, calls the target with the
// caller's stack and registers as they were, and gives the lock back when the
// target returns (whatever its calling convention: the return address is
// kept on a stack of the thread's own and replaced by the way back here).
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "simhost/SimState.h"
#include "simhost/windows/SimHostWindows.h"

namespace {

CRITICAL_SECTION& Lock() {
    static CRITICAL_SECTION* lock = [] {
        static CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        return &section;
    }();
    return *lock;
}

thread_local int tDepth = 0;   // how often this thread holds the lock

void Enter() {
    EnterCriticalSection(&Lock());
    ++tDepth;
}

void Leave() {
    --tDepth;
    LeaveCriticalSection(&Lock());
}

// The return addresses of the serialised calls this thread is inside.
constexpr int kMostNestedCalls = 256;
thread_local uint32_t tReturns[kMostNestedCalls];
thread_local int tReturnCount = 0;

}   // namespace

extern "C" void sim_host_call_entry() asm("sim_host_call_entry");
extern "C" void sim_host_call_enter(uint32_t returnAddress) asm("sim_host_call_enter");
extern "C" uint32_t sim_host_call_leave() asm("sim_host_call_leave");

extern "C" void sim_host_call_enter(uint32_t returnAddress) {
    Enter();
    if (tReturnCount == kMostNestedCalls) {
        OutputDebugStringA("simulated host: host calls nested too deep\n");
        std::abort();
    }
    tReturns[tReturnCount++] = returnAddress;
}

extern "C" uint32_t sim_host_call_leave() {
    const uint32_t returnAddress = tReturns[--tReturnCount];
    Leave();
    return returnAddress;
}

// Entered from a per-target stub (push target; jmp sim_host_call_entry) with
// [esp] = the target and [esp+4] = the caller's return address.
asm(R"(
    .intel_syntax noprefix
    .text
    .globl sim_host_call_entry
sim_host_call_entry:
    push eax
    push ecx
    push edx
    pushfd
    cld
    push dword ptr [esp+20]
    call sim_host_call_enter
    add esp, 4
    mov dword ptr [esp+20], offset sim_host_call_after
    popfd
    pop edx
    pop ecx
    pop eax
    ret
sim_host_call_after:
    push eax
    push eax
    push ecx
    push edx
    pushfd
    cld
    call sim_host_call_leave
    mov [esp+16], eax
    popfd
    pop edx
    pop ecx
    pop eax
    ret
    .att_syntax prefix
)");

namespace sim::detail {

RecorderCallGuard::RecorderCallGuard() { Enter(); }
RecorderCallGuard::~RecorderCallGuard() { Leave(); }

void OpenRoutineSite(void* site, size_t size) {
    DWORD old;
    if (!VirtualProtect(site, size, PAGE_EXECUTE_READWRITE, &old))
        throw std::runtime_error("cannot open a routine site of a stand-in module");
}

// One stub per target, kept for the program's life: a routine placed again
// leads through the same one.
const void* RoutineEntry(const void* target) {
    constexpr size_t kStubBytes = 10;
    static std::map<const void*, const void*> entries;
    static uint8_t* page = nullptr;
    static size_t used = 0;
    std::lock_guard guard(S().lock);
    auto found = entries.find(target);
    if (found != entries.end()) return found->second;
    if (page == nullptr || used + kStubBytes > PageSize()) {
        page = static_cast<uint8_t*>(AllocateExecutable(PageSize()));
        if (page == nullptr) throw std::runtime_error("cannot allocate the serialised entries");
        used = 0;
    }
    uint8_t* stub = page + used;
    used += kStubBytes;
    stub[0] = 0x68;   // push imm32 target
    const auto word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
    std::memcpy(stub + 1, &word, 4);
    PlaceJump(stub + 5, reinterpret_cast<const void*>(&sim_host_call_entry));
    entries[target] = stub;
    return stub;
}

}   // namespace sim::detail

namespace sim {

WorldLock::WorldLock() { Enter(); }
WorldLock::~WorldLock() { Leave(); }

bool WaitWithWorldUnlocked(const std::function<bool()>& done, uint32_t timeoutMilliseconds) {
    if (tDepth != 1) throw std::logic_error("a wait for the DLL's threads needs the world's lock held once");
    const ULONGLONG end = GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        Leave();
        Sleep(5);
        Enter();
    }
}

}   // namespace sim
