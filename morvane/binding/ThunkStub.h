// The asm entry of a thunk accessor. Expanded once per thunk row (HostThunks.cpp)
// and by tests for thunks of their own. The entry and its record are named by
// asm labels, so both builds see the same symbols (no leading underscore on PE).
//
// Entry: if the slot is bound, jump through it (the caller's registers, flags
// and stack reach the host routine untouched; the test is a jecxz on a saved
// ecx because a cmp would change the caller's flags). Otherwise push the record and
// go to mrvn_thunk_bind, which saves every register and the flags, binds the
// slot, restores them and returns into the bound address: a tail jump.
// The entry is top-level asm (morvane/core/AsmRoutine.h): no instrumentation
// may run ahead of the jecxz and change a register the caller passes.
#pragma once
#include "morvane/binding/Accessor.h"
#include "morvane/core/AsmRoutine.h"

#define MRVN_THUNK_RECORD_SYMBOL(name) "mrvn_acc_" #name

#define MRVN_THUNK_STUB(name)                  \
    void mrvn_thunk_entry_##name() asm(#name); \
    asm(MRVN_ASM_ROUTINE_BEGIN(#name)                                      \
        "    pushl %ecx\n"                                                 \
        "    movl " MRVN_THUNK_RECORD_SYMBOL(name) ", %ecx\n"               \
        "    jecxz 1f\n"                                                   \
        "    popl %ecx\n"                                                  \
        "    jmp *" MRVN_THUNK_RECORD_SYMBOL(name) "\n"                     \
        "1:\n"                                                             \
        "    popl %ecx\n"                                                  \
        "    pushl $" MRVN_THUNK_RECORD_SYMBOL(name) "\n"                   \
        "    jmp mrvn_thunk_bind\n" MRVN_ASM_ROUTINE_END(#name));
