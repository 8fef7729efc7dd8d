// A callee that changes registers before it reaches the recorder, as a host
// routine may change its register arguments and own code changes ecx and edx.
#include "tests/morvane/binding/BridgeTestSupport.h"

extern "C" {
uint32_t gBridgeTestClobberMask = 0;
uint32_t gBridgeTestClobberNext = 0;
}

asm(R"(
    .text
    .globl BridgeTestClobber
BridgeTestClobber:
    testl $0x02, gBridgeTestClobberMask
    jz 1f
    movl $0xC10BBE02, %ecx
1:  testl $0x04, gBridgeTestClobberMask
    jz 1f
    movl $0xC10BBE04, %edx
1:  testl $0x08, gBridgeTestClobberMask
    jz 1f
    movl $0xC10BBE08, %ebx
1:  testl $0x10, gBridgeTestClobberMask
    jz 1f
    movl $0xC10BBE10, %esi
1:  testl $0x20, gBridgeTestClobberMask
    jz 1f
    movl $0xC10BBE20, %edi
1:  testl $0x40, gBridgeTestClobberMask
    jz 1f
    movl $0xC10BBE40, %ebp
1:  jmp *gBridgeTestClobberNext
)");
