// Own routines that must start with their first written instruction (thunks,
// jump stubs, routines that take the host's registers as they are) are
// written whole in top-level asm, never as naked C++ functions: a compiler
// puts instrumentation at the top of a naked function too (a --coverage
// counter update through eax and edx, -pg's call, -finstrument-functions'
// hooks), ahead of its asm, and the host's register arguments are lost.
// Nothing a flag asks for reaches top-level asm.
//
// Symbols are exact on both builds (the C++ declarations carry asm labels),
// so a body may name other routines and records by their labels.
//
//   asm(MRVN_ASM_ROUTINE_BEGIN("name") "    jmp elsewhere\n" MRVN_ASM_ROUTINE_END("name"));
#pragma once

// ELF: pushsection/popsection leave the compiler's own idea of the current
// section true for whatever it emits after the block. PE's assembler has
// neither; there the block switches to .text as the bridges' blocks do.
#if defined(_WIN32)
#define MRVN_ASM_ROUTINE_SECTION "    .text\n"
#define MRVN_ASM_ROUTINE_TYPE(sym) "    .def " sym "; .scl 2; .type 32; .endef\n"
#define MRVN_ASM_ROUTINE_END(sym) ""
#else
#define MRVN_ASM_ROUTINE_SECTION "    .pushsection .text\n"
#define MRVN_ASM_ROUTINE_TYPE(sym) "    .type " sym ", @function\n"
#define MRVN_ASM_ROUTINE_END(sym) "    .size " sym ", .-" sym "\n    .popsection\n"
#endif

#define MRVN_ASM_ROUTINE_BEGIN(sym) \
    MRVN_ASM_ROUTINE_SECTION        \
    "    .p2align 4\n"              \
    "    .globl " sym "\n" MRVN_ASM_ROUTINE_TYPE(sym) sym ":\n"
