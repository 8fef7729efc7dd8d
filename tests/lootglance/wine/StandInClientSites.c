/* A stand-in for D2Client.dll of the build whose entry point is at +0x45DE
 * (family B): its entry point and the plug-in's patch sites at that build's
 * offsets. Linked without a runtime, so .text starts at image base + 0x1000
 * and each .org below is (offset in D2Client - 0x1000). Every site holds
 * int3 until the plug-in rewrites it, followed by a ret (or, behind the short
 * jump, a marker value), so the test process can call the patched code. */
__asm__(
    ".text\n"
    ".globl _ClientSiteBase\n"
    "_ClientSiteBase:\n"
    "    .org 0x35DE, 0xCC\n" /* +0x45DE: the entry point */
    ".globl _ClientEntry@12\n"
    "_ClientEntry@12:\n"
    "    movl $1, %eax\n"
    "    ret $12\n"
    "    .org 0x4D3E7, 0xCC\n" /* J +0x4E3E7: 5 bytes, then 0x1C ahead */
    "    .fill 5, 1, 0xCC\n"
    "    .org 0x4D3E7 + 5 + 0x1C, 0xCC\n"
    "    movl $0x600D, %eax\n"
    "    ret\n"
    "    .org 0x4D412, 0xCC\n" /* X0 +0x4E412 */
    "    .fill 5, 1, 0xCC\n    ret\n"
    "    .org 0x4D495, 0xCC\n" /* X1 +0x4E495 */
    "    .fill 6, 1, 0xCC\n    ret\n"
    "    .org 0x4D4BD, 0xCC\n" /* X2 +0x4E4BD */
    "    .fill 6, 1, 0xCC\n    ret\n"
    "    .org 0x4D4FE, 0xCC\n" /* X3 +0x4E4FE */
    "    .fill 6, 1, 0xCC\n    ret\n"
    "    .org 0x4D522, 0xCC\n" /* X4 +0x4E522 */
    "    .fill 6, 1, 0xCC\n    ret\n"
    "    .org 0x4D617, 0xCC\n" /* N +0x4E617 */
    "    .fill 9, 1, 0xCC\n    ret\n"
    "    .org 0x4D62B, 0xCC\n" /* X5 +0x4E62B */
    "    .fill 6, 1, 0xCC\n    ret\n"
    "    .org 0x4D9D7, 0xCC\n" /* X6 +0x4E9D7 */
    "    .fill 5, 1, 0xCC\n    ret\n"
    "    .fill 16, 1, 0xCC\n");
