// The asm entries of every thunk in the catalogue, and the binder they share.
#include "morvane/binding/Accessor.h"
#include "morvane/binding/ThunkStub.h"
#include "morvane/core/FatalError.h"

namespace mrvn {

// Called by mrvn_thunk_bind (cdecl, 16-byte aligned stack) with the record;
// returns the address to jump to. Reached from any caller of a thunk,
// host-called code included, so nothing may escape it.
extern "C" __attribute__((used)) uintptr_t BindThunkFromStub(HostAccessor* accessor) noexcept
    asm("mrvn_bind_thunk_record");
extern "C" uintptr_t BindThunkFromStub(HostAccessor* accessor) noexcept {
    try {
        return BindAccessor(*accessor);
    } catch (...) {   // the binder, not an own rule: only its failure message can throw (out of memory)
        FatalError("Binding a host routine failed");
    }
}

// Stack on entry: [record][caller's return address][caller's arguments].
// pushfl + pushal put the record at esp+36; the bound address replaces it, and
// after the registers and flags are restored `ret` jumps there with the
// caller's stack exactly as it was. Top-level asm (morvane/core/AsmRoutine.h).
asm(MRVN_ASM_ROUTINE_BEGIN("mrvn_thunk_bind")
    "    pushfl\n"
    "    pushal\n"
    "    movl %esp, %ebp\n"
    "    movl 36(%esp), %eax\n"
    "    andl $-16, %esp\n"
    "    subl $12, %esp\n"
    "    pushl %eax\n"
    "    cld\n"
    "    call mrvn_bind_thunk_record\n"
    "    movl %eax, 36(%ebp)\n"
    "    movl %ebp, %esp\n"
    "    popal\n"
    "    popfl\n"
    "    ret\n" MRVN_ASM_ROUTINE_END("mrvn_thunk_bind"));

}   // namespace mrvn

#define MRVN_THUNK(name, module, v60, v64, type) MRVN_THUNK_STUB(name)
#define MRVN_CELL(name, module, v60, v64, type)
#include "morvane/binding/HostCatalogueRows.h"
#undef MRVN_THUNK
#undef MRVN_CELL
