/* How this Wine passes an access fault on to a Windows program: reads
 * address 16 and prints the exception code its handler saw. Wine tells a
 * page fault from other traps by the trap number in the signal context; where
 * that number is missing (qemu-user leaves it at -1: Wine logs "Got unexpected
 * trap -1"), the read arrives as an illegal instruction (c000001d) instead of
 * an access violation (c0000005), and so do the faults Wine's own calls must
 * handle. run-startup.sh reads the answer before the whole-game scenario. */
#include <stdio.h>
#include <windows.h>

static volatile DWORD seen;

static LONG CALLBACK Handler(EXCEPTION_POINTERS* exception) {
    seen = exception->ExceptionRecord->ExceptionCode;
    exception->ContextRecord->Eip += 2; /* past the two-byte load below */
    return EXCEPTION_CONTINUE_EXECUTION;
}

int main(void) {
    AddVectoredExceptionHandler(1, Handler);
    volatile int* nowhere = (volatile int*)16;
    __asm__ volatile(".byte 0x8b, 0x00" /* mov eax, [eax] */ : : "a"(nowhere) : "memory");
    printf("fault code %08lx\n", (unsigned long)seen);
    fflush(stdout);
    return 0;
}
