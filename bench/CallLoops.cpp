/*
 * Defines in assembly the call loop and thirteen trivial routines that it times, and picks a
 * routine by how many stack words it removes. The loop saves ebx, esi and edi under its frame
 * pointer and resets esp from ebp after each call, so words a callee removes or leaves never build
 * up over the iterations.
 */
#include "bench/CallLoops.h"

// clang-format off
asm(R"(
    .text
    .p2align 4
    .globl MrvnBenchCallLoop
    .type MrvnBenchCallLoop, @function
MrvnBenchCallLoop:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %ebx
    shll $2, %ebx
    movl 16(%ebp), %esi
    testl %esi, %esi
    jz 2f
    .p2align 4
1:
    subl %ebx, %esp
    call *8(%ebp)
    leal -12(%ebp), %esp
    decl %esi
    jnz 1b
2:
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size MrvnBenchCallLoop, .-MrvnBenchCallLoop

    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12
    .p2align 4
    .globl MrvnBenchReturn\n
    .type MrvnBenchReturn\n, @function
MrvnBenchReturn\n:
    movl $1, %eax
    ret $(4 * \n)
    .size MrvnBenchReturn\n, .-MrvnBenchReturn\n
    .endr
)");
// clang-format on

extern "C" {
// Declared only so C++ can take their addresses; each one, made by the .irp block, sets eax to 1
// and returns with ret 4*n.
void MrvnBenchReturn0();
void MrvnBenchReturn1();
void MrvnBenchReturn2();
void MrvnBenchReturn3();
void MrvnBenchReturn4();
void MrvnBenchReturn5();
void MrvnBenchReturn6();
void MrvnBenchReturn7();
void MrvnBenchReturn8();
void MrvnBenchReturn9();
void MrvnBenchReturn10();
void MrvnBenchReturn11();
void MrvnBenchReturn12();
}

namespace mrvn::bench {

const void* TrivialRoutine(uint32_t words) {
    static const void* const kRoutines[] = {
        reinterpret_cast<const void*>(&MrvnBenchReturn0),  reinterpret_cast<const void*>(&MrvnBenchReturn1),
        reinterpret_cast<const void*>(&MrvnBenchReturn2),  reinterpret_cast<const void*>(&MrvnBenchReturn3),
        reinterpret_cast<const void*>(&MrvnBenchReturn4),  reinterpret_cast<const void*>(&MrvnBenchReturn5),
        reinterpret_cast<const void*>(&MrvnBenchReturn6),  reinterpret_cast<const void*>(&MrvnBenchReturn7),
        reinterpret_cast<const void*>(&MrvnBenchReturn8),  reinterpret_cast<const void*>(&MrvnBenchReturn9),
        reinterpret_cast<const void*>(&MrvnBenchReturn10), reinterpret_cast<const void*>(&MrvnBenchReturn11),
        reinterpret_cast<const void*>(&MrvnBenchReturn12),
    };
    // A count of 13 or more gives nullptr; for example 3 gives MrvnBenchReturn3, which removes 12
    // bytes of arguments.
    return words < sizeof kRoutines / sizeof kRoutines[0] ? kRoutines[words] : nullptr;
}

}   // namespace mrvn::bench
