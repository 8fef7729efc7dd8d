// The register-state harness: calls a code address with chosen registers,
// flags and stack words, and captures everything that comes back.
#include <cstddef>
#include <mutex>
#include <stdexcept>

#include "simhost/SimHost.h"

namespace {
// The trailing numbers are byte offsets that the asm below hard-codes as [eax+N]. They hold only
// where a pointer is 4 bytes, and the static_asserts stop the build if the layout moves.
struct HarnessContext {
    uint32_t in[7];         // 0: eax ecx edx ebx esi edi ebp
    uint32_t inFlags;       // 28
    uint32_t unused;        // 32
    uint32_t argCount;      // 36
    const uint32_t* args;   // 40
    uint32_t entryMod;      // 44
    uint32_t out[7];        // 48
    uint32_t outFlags;      // 76
    uint32_t espBefore;     // 80: esp just before the call instruction
    uint32_t espAfter;      // 84
    uint32_t savedEsp;      // 88
};
static_assert(offsetof(HarnessContext, inFlags) == 28);
static_assert(offsetof(HarnessContext, argCount) == 36);
static_assert(offsetof(HarnessContext, entryMod) == 44);
static_assert(offsetof(HarnessContext, out) == 48);
static_assert(offsetof(HarnessContext, outFlags) == 76);
static_assert(offsetof(HarnessContext, savedEsp) == 88);
std::mutex gHarnessLock;   // the asm keeps its context in globals
}   // namespace

// The asm names are given, so one text serves the ELF and the PE object formats.
extern "C" {
HarnessContext* sim_harness_ctx asm("sim_harness_ctx");
const void* sim_harness_target asm("sim_harness_target");
uint32_t sim_harness_esp_after asm("sim_harness_esp_after");
void sim_call_with_regs(HarnessContext* context) asm("sim_call_with_regs");
}

// The callee's frame sits at least 256 bytes plus the argument words below the saved esp. It is
// rounded down to 16 and raised by entryMod. The arguments are copied to ebx+4, so once call
// pushes the return address, esp on entry equals ebx: entryMod 12 gives esp 12 mod 16. Flags are
// loaded after the copy, so a set direction flag cannot run rep movsd backwards. eax is loaded
// last because it holds the context until then. After the call, pushfd catches the flags before
// cld clears the direction flag for C code again.
asm(R"(
    .intel_syntax noprefix
    .text
    .globl sim_call_with_regs
sim_call_with_regs:
    push ebp
    push ebx
    push esi
    push edi
    mov eax, [esp+20]
    mov [sim_harness_ctx], eax
    mov [eax+88], esp
    mov ecx, [eax+36]
    lea edx, [ecx*4+256]
    mov ebx, esp
    sub ebx, edx
    and ebx, -16
    add ebx, [eax+44]
    lea esp, [ebx+4]
    mov [eax+80], esp
    mov esi, [eax+40]
    mov edi, esp
    cld
    rep movsd
    push dword ptr [eax+28]
    popfd
    mov ecx, [eax+4]
    mov edx, [eax+8]
    mov ebx, [eax+12]
    mov esi, [eax+16]
    mov edi, [eax+20]
    mov ebp, [eax+24]
    mov eax, [eax+0]
    call dword ptr [sim_harness_target]
    mov [sim_harness_esp_after], esp
    pushfd
    cld
    push eax
    mov eax, [sim_harness_ctx]
    pop dword ptr [eax+48]
    pop dword ptr [eax+76]
    mov [eax+52], ecx
    mov [eax+56], edx
    mov [eax+60], ebx
    mov [eax+64], esi
    mov [eax+68], edi
    mov [eax+72], ebp
    mov ecx, [sim_harness_esp_after]
    mov [eax+84], ecx
    mov esp, [eax+88]
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .att_syntax prefix
)");

namespace sim {

CallOutcome CallWithRegisters(const void* code, const Regs& in, const std::vector<uint32_t>& stack,
                              uint32_t entryEspMod16, uint32_t eflags) {
    // The asm adds this value to a 16-aligned address, so only 0, 4, 8 and 12 keep esp
    // word-aligned and give the asked remainder; 6 or 16 throws.
    if (entryEspMod16 % 4 != 0 || entryEspMod16 > 12) throw std::logic_error("entry esp must be 0, 4, 8 or 12 mod 16");
    std::lock_guard guard(gHarnessLock);
    HarnessContext context{};
    context.in[0] = in.eax;
    context.in[1] = in.ecx;
    context.in[2] = in.edx;
    context.in[3] = in.ebx;
    context.in[4] = in.esi;
    context.in[5] = in.edi;
    context.in[6] = in.ebp;
    context.inFlags = eflags;
    context.argCount = static_cast<uint32_t>(stack.size());
    context.args = stack.data();
    context.entryMod = entryEspMod16;
    sim_harness_target = code;
    sim_call_with_regs(&context);
    CallOutcome outcome;
    outcome.regs = {context.out[0], context.out[1], context.out[2], context.out[3],
                    context.out[4], context.out[5], context.out[6]};
    outcome.eflags = context.outFlags;
    // espBefore is taken before call pushes the return address, and ret pops that address again,
    // so a plain ret gives 0 and ret 8 gives 8.
    outcome.bytesRemoved = static_cast<int32_t>(context.espAfter - context.espBefore);
    return outcome;
}

}   // namespace sim
