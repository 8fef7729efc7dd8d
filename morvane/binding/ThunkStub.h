// The asm entry of a thunk accessor. Expanded once per thunk row (HostThunks.cpp)
// and by tests for thunks of their own. The entry and its record are named by
// asm labels, so both builds see the same symbols (no leading underscore on PE).
//
// Entry: if the slot is bound, jump through it (the caller's registers, flags
// and stack reach the host routine untouched; the test is a jecxz on a saved
// ecx because a cmp would change the caller's flags). Otherwise push the record and
// go to mrvn_thunk_bind, which saves every register and the flags, binds the
// slot, restores them and returns into the bound address: a tail jump.
#pragma once
#include "morvane/binding/Accessor.h"

#define MRVN_THUNK_RECORD_SYMBOL(name) "mrvn_acc_" #name

#define MRVN_THUNK_STUB(name)                                             \
    __attribute__((naked)) void mrvn_thunk_entry_##name() asm(#name);     \
    void mrvn_thunk_entry_##name() {                                      \
        asm("pushl %ecx\n\t"                                            \
            "movl " MRVN_THUNK_RECORD_SYMBOL(name) ", %ecx\n\t"          \
            "jecxz 1f\n\t"                                              \
            "popl %ecx\n\t"                                             \
            "jmp *" MRVN_THUNK_RECORD_SYMBOL(name) "\n"                  \
            "1:\n\t"                                                    \
            "popl %ecx\n\t"                                             \
            "pushl $" MRVN_THUNK_RECORD_SYMBOL(name) "\n\t"             \
            "jmp mrvn_thunk_bind"); \
    }
