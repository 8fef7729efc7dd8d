// Host routines of the simulated host: jumps placed into module images and
// asm recorders that capture every register, the flags and the stack.
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "simhost/SimState.h"

// Layout shared with the asm below; the static_asserts keep the two in step.
struct sim::Recorder::Raw {
    uint32_t eax, ecx, edx, ebx, esi, edi, ebp;   // 0..24
    uint32_t eflags;                              // 28
    uint32_t entryEsp;                            // 32
    uint32_t result;                              // 36
    uint32_t popBytes;                            // 40
    uint32_t scratchEsp;                          // 44
    sim::Recorder* owner;                         // 48
    uint32_t stack[32];                           // 52: return address, then arguments
    uint8_t stub[16];                             // 180: push raw; jmp common
};
static_assert(offsetof(sim::Recorder::Raw, eflags) == 28);
static_assert(offsetof(sim::Recorder::Raw, entryEsp) == 32);
static_assert(offsetof(sim::Recorder::Raw, result) == 36);
static_assert(offsetof(sim::Recorder::Raw, popBytes) == 40);
static_assert(offsetof(sim::Recorder::Raw, scratchEsp) == 44);
static_assert(offsetof(sim::Recorder::Raw, stack) == 52);

// The asm names are given, so one text serves the ELF and the PE object
// formats (PE would otherwise add a leading underscore to C names).
extern "C" void sim_recorder_common() asm("sim_recorder_common");
extern "C" void sim_recorder_dispatch(sim::Recorder::Raw* raw) asm("sim_recorder_dispatch");
extern "C" void sim_recorder_dispatch(sim::Recorder::Raw* raw) { raw->owner->onCall(raw); }

// On entry: [esp] = raw (pushed by the stub), [esp+4] = return address.
// The unwind directives and the callee-saved registers given back before the
// handler runs let an exception a handler throws unwind into the code that
// called the routine (own code's catch), as through a C++ routine.
asm(R"(
    .intel_syntax noprefix
    .text
    .globl sim_recorder_common
sim_recorder_common:
    .cfi_startproc
    .cfi_def_cfa_offset 8
    pushfd
    .cfi_adjust_cfa_offset 4
    push eax
    .cfi_adjust_cfa_offset 4
    mov eax, [esp+8]
    mov [eax+4], ecx
    mov [eax+8], edx
    mov [eax+12], ebx
    mov [eax+16], esi
    mov [eax+20], edi
    mov [eax+24], ebp
    mov ecx, [esp]
    mov [eax+0], ecx
    mov ecx, [esp+4]
    mov [eax+28], ecx
    lea ecx, [esp+12]
    mov [eax+32], ecx
    lea esi, [esp+12]
    lea edi, [eax+52]
    mov ecx, 32
    cld
    rep movsd
    mov esi, [eax+16]
    mov edi, [eax+20]
    push eax
    .cfi_adjust_cfa_offset 4
    call sim_recorder_dispatch
    add esp, 4
    .cfi_adjust_cfa_offset -4
    mov eax, [esp+8]
    mov ecx, [eax+40]
    mov edx, [esp+12]
    lea esi, [esp+12]
    add esi, ecx
    mov [esi], edx
    mov [eax+44], esi
    mov ebx, [eax+12]
    mov esi, [eax+16]
    mov edi, [eax+20]
    mov ebp, [eax+24]
    push dword ptr [eax+28]
    popfd
    mov esp, [eax+44]
    mov ecx, [eax+4]
    mov edx, [eax+8]
    mov eax, [eax+36]
    ret
    .cfi_endproc
    .att_syntax prefix
)");

namespace sim {

void PlaceJump(void* site, const void* target) {
    auto* bytes = static_cast<uint8_t*>(site);
    const int32_t rel =
        static_cast<int32_t>(reinterpret_cast<uintptr_t>(target) - (reinterpret_cast<uintptr_t>(site) + 5));
    bytes[0] = 0xE9;
    std::memcpy(bytes + 1, &rel, 4);
}

void* PlaceRoutine(const std::string& module, uint32_t offset, const void* target) {
    detail::ModuleRecord* record;
    {
        std::lock_guard guard(detail::S().lock);
        record = detail::FindRecord(module);
    }
    if (!record) throw std::logic_error("routine placed in unknown simulated module " + module);
    if (offset + 5 > record->module.size) throw std::logic_error("routine placed outside the image of " + module);
    void* site = record->module.base + offset;
    detail::OpenRoutineSite(site, 5);
    PlaceJump(site, detail::RoutineEntry(target));
    return site;
}

Recorder::Recorder(uint32_t result, uint32_t popBytes, int stackWords) : stackWords_(stackWords) {
    if (stackWords < 0 || stackWords > 31) throw std::logic_error("a recorder keeps at most 31 stack words");
    void* page = AllocateExecutable(detail::PageSize());
    if (page == nullptr) throw std::runtime_error("cannot map a recorder");
    raw_ = static_cast<Raw*>(page);
    std::memset(raw_, 0, sizeof(Raw));
    raw_->owner = this;
    raw_->result = result;
    raw_->popBytes = popBytes;
    // push imm32 raw; jmp rel32 sim_recorder_common
    raw_->stub[0] = 0x68;
    std::memcpy(raw_->stub + 1, &raw_, 4);
    PlaceJump(raw_->stub + 5, reinterpret_cast<const void*>(&sim_recorder_common));
}

Recorder::~Recorder() { FreeExecutable(raw_, detail::PageSize()); }

void* Recorder::entry() const { return raw_->stub; }
void Recorder::setResult(uint32_t result) { raw_->result = result; }
void Recorder::setPopBytes(uint32_t popBytes) { raw_->popBytes = popBytes; }

namespace {
// Plain data, so the allocation counter may read it before any static initialiser.
thread_local int tHostCodeDepth = 0;
}   // namespace

int HostCodeDepth() { return tHostCodeDepth; }
HostCodeScope::HostCodeScope() { ++tHostCodeDepth; }
HostCodeScope::~HostCodeScope() { --tHostCodeDepth; }
OwnCodeScope::OwnCodeScope() : saved_(tHostCodeDepth) { tHostCodeDepth = 0; }
OwnCodeScope::~OwnCodeScope() { tHostCodeDepth = saved_; }

void Recorder::onCall(Raw* raw) {
    detail::RecorderCallGuard serialised;
    HostCodeScope host;
    RecordedCall call;
    call.regs = {raw->eax, raw->ecx, raw->edx, raw->ebx, raw->esi, raw->edi, raw->ebp};
    call.eflags = raw->eflags;
    call.esp = raw->entryEsp;
    call.returnAddress = raw->stack[0];
    call.stack.assign(raw->stack + 1, raw->stack + 1 + stackWords_);
    calls_.push_back(call);
    if (handler_) raw->result = handler_(calls_.back());
}

}   // namespace sim
